// The upload page's behaviour. The page puts `supported`, `maximumBytes`,
// `labels` and `emptyText` in front of this inside the same function.
const picker = document.getElementById("bookPicker");
const chooseButton = document.getElementById("chooseButton");
const dropZone = document.getElementById("dropZone");
const filePanel = document.getElementById("filePanel");
const fileList = document.getElementById("fileList");
const pasteShortcut = document.getElementById("pasteShortcut");
const items = [];
const pasteMarkMilliseconds = 420;

if (pasteShortcut && /Mac|iPhone|iPad/.test(navigator.platform || "")) pasteShortcut.textContent = "\u2318V";

function extensionOf(name) {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? null : name.slice(dot + 1).toLowerCase();
}

// Decimal units, as the stated limit is written.
function sizeText(bytes) {
  if (bytes >= 1000000) return (bytes / 1000000).toFixed(1) + " MB";
  if (bytes >= 1000) return Math.round(bytes / 1000) + " kB";
  return bytes + " B";
}

function cell(className, text) {
  const span = document.createElement("span");
  span.className = className;
  span.textContent = text;
  return span;
}

function render() {
  fileList.replaceChildren();
  if (items.length === 0) {
    const empty = document.createElement("div");
    empty.className = "empty";
    empty.textContent = emptyText;
    fileList.appendChild(empty);
    return;
  }
  for (const item of items) {
    const row = document.createElement("div");
    row.className = "file-row";
    row.setAttribute("data-state", item.state);
    row.appendChild(cell("file-name", item.file.name));
    row.appendChild(cell("file-size", sizeText(item.file.size)));
    const status = cell("file-status", item.detail || labels[item.state] || item.state);
    status.title = item.detail || "";
    row.appendChild(status);
    fileList.appendChild(row);
  }
}

async function upload(item) {
  const extension = extensionOf(item.file.name);
  if (supported && !supported.includes(extension)) {
    item.state = "unsupported";
    render();
    return;
  }
  if (item.file.size > maximumBytes) {
    item.state = "tooLarge";
    render();
    return;
  }
  item.state = "uploading";
  item.detail = "";
  render();
  const form = new FormData();
  form.append("book", item.file, item.file.name);
  try {
    const response = await fetch(window.location.pathname, { method: "POST", body: form, cache: "no-store" });
    const text = await response.text();
    if (response.ok) {
      item.state = "done";
    } else {
      item.state = "failed";
      const notice = new DOMParser().parseFromString(text, "text/html").querySelector(".notice");
      item.detail = notice ? notice.textContent.trim() : labels.failed;
    }
  } catch (error) {
    item.state = "failed";
    item.detail = labels.failed;
  }
  render();
}

function addFiles(files) {
  for (const file of Array.from(files)) {
    const item = { file: file, state: "waiting", detail: "" };
    items.push(item);
    render();
    upload(item);
  }
  picker.value = "";
}

function markActive(active) {
  dropZone.classList.toggle("active", active);
  filePanel.classList.toggle("active", active);
}

chooseButton.addEventListener("click", () => picker.click());
picker.addEventListener("change", () => addFiles(picker.files));

for (const element of [dropZone, filePanel]) {
  for (const type of ["dragenter", "dragover"]) {
    element.addEventListener(type, (event) => {
      event.preventDefault();
      markActive(true);
    });
  }
  element.addEventListener("dragleave", (event) => {
    event.preventDefault();
    markActive(false);
  });
  element.addEventListener("drop", (event) => {
    event.preventDefault();
    markActive(false);
    if (event.dataTransfer) addFiles(event.dataTransfer.files);
  });
}

document.addEventListener("paste", (event) => {
  const data = event.clipboardData;
  if (!data) return;
  let files = Array.from(data.items || [])
    .filter((entry) => entry.kind === "file")
    .map((entry) => entry.getAsFile())
    .filter((file) => file);
  if (files.length === 0) files = Array.from(data.files || []);
  if (files.length === 0) return;
  event.preventDefault();
  markActive(true);
  setTimeout(() => markActive(false), pasteMarkMilliseconds);
  addFiles(files);
});
