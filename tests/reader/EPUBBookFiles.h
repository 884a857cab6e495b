/*
 * Builds complete EPUB archives in memory, so that tests need no files from disk. Book turns
 * chapters and extra files into a list of entries, with container and package supplying the XML
 * that leads a reader from the archive to the spine, and zipBytes packs the list. declaringSize
 * then changes finished bytes to make an archive that misstates a size. The image functions return
 * just enough bytes to declare a width and height, and their results can go into a Book as extra
 * entries.
 */
#pragma once
// EPUB files written at test time with libzip: containers, packages and
// chapters, tiny images of each type, and damaged archives (sizes that lie,
// too many entries).
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/TempTalvoHome.h"

namespace epubbook {

struct Entry {
  // A name that ends in a slash makes a directory, and the entry's bytes are then ignored.
  std::string name;
  std::string bytes;
  bool compressed = true;
};

// The archive's bytes, entries in this order.
inline std::string zipBytes(const std::vector<Entry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  // Starts as an empty buffer in memory that libzip grows while it writes the archive.
  zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* zip = zip_open_from_source(source, ZIP_TRUNCATE, &error);
  // zip_close releases the archive's hold on the source. This extra reference keeps the finished
  // bytes readable afterwards, and zip_source_free gives it back at the end.
  zip_source_keep(source);
  for (const auto& entry : entries) {
    if (entry.name.ends_with('/')) {
      zip_dir_add(zip, entry.name.c_str(), 0);
      continue;
    }
    // libzip keeps a pointer to the entry's bytes and does not copy them here, so the entries must
    // stay unchanged until zip_close has read them.
    const auto index =
        zip_file_add(zip, entry.name.c_str(), zip_source_buffer(zip, entry.bytes.data(), entry.bytes.size(), 0), 0);
    zip_set_file_compression(zip, index, entry.compressed ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
  }
  // The archive is written at this point. Before it the source holds nothing to read, so the size
  // is asked for afterwards.
  zip_close(zip);
  zip_stat_t stat;
  zip_source_stat(source, &stat);
  zip_source_open(source);
  std::string out(stat.size, '\0');
  zip_source_read(source, out.data(), stat.size);
  zip_source_close(source);
  zip_source_free(source);
  zip_error_fini(&error);
  return out;
}

// Overwrites four bytes in place, lowest first: 0x01020304 becomes 04 03 02 01. All four positions
// must already exist in the string.
inline void putLittleEndian32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>((value >> (8 * k)) & 0xFF);
}

// Rewrites the uncompressed size an entry declares, in its local header and
// in the central directory, so the archive lies about it.
inline std::string declaringSize(std::string archive, const std::string& name, std::uint32_t size) {
  // Walks the local headers, found by their signature. The name length is at offset 26, the name
  // at 30 and the uncompressed size at 22. Compressed size and checksum keep their true values.
  for (std::size_t at = archive.find("PK\x03\x04"); at != std::string::npos; at = archive.find("PK\x03\x04", at + 4)) {
    // Two bytes, low one first, go through unsigned char so that a high byte does not turn
    // negative. For "OEBPS/content.opf" they are 17 and 0, which gives 17.
    const auto nameLength = static_cast<unsigned char>(archive[at + 26]) | static_cast<unsigned char>(archive[at + 27])
                                                                               << 8;
    if (archive.compare(at + 30, nameLength, name) == 0) putLittleEndian32(archive, at + 22, size);
  }
  // The central directory repeats the size under another layout: name length at 28, name at 46,
  // size at 24. Both copies have to change, or the result would depend on which one a reader uses.
  for (std::size_t at = archive.find("PK\x01\x02"); at != std::string::npos; at = archive.find("PK\x01\x02", at + 4)) {
    const auto nameLength = static_cast<unsigned char>(archive[at + 28]) | static_cast<unsigned char>(archive[at + 29])
                                                                               << 8;
    if (archive.compare(at + 46, nameLength, name) == 0) putLittleEndian32(archive, at + 24, size);
  }
  return archive;
}

// The default path must match the name under which Book stores its package, or a reader cannot
// find the book.
inline std::string container(const std::string& rootPath = "OEBPS/content.opf") {
  return "<?xml version=\"1.0\"?>\n<container version=\"1.0\" "
         "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile full-path=\"" +
         rootPath + "\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>";
}

struct Item {
  std::string id;
  std::string href;
  std::string mediaType = "application/xhtml+xml";
  // Left empty, the attribute is omitted from the manifest.
  std::string properties = {};
};

// `toc`: the NCX item the spine names, if any.
inline std::string package(const std::string& title, const std::vector<Item>& manifest,
                           const std::vector<std::string>& spine, const std::string& toc = "") {
  // Title, ids and paths go in without escaping, so callers pass text that is already valid inside
  // XML.
  std::string opf = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"id\">"
                    "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:identifier id=\"id\">x</dc:identifier>"
                    "<dc:title>" +
                    title + "</dc:title><dc:language>en</dc:language></metadata><manifest>";
  for (const auto& item : manifest)
    opf += "<item id=\"" + item.id + "\" href=\"" + item.href + "\" media-type=\"" + item.mediaType + "\"" +
           (item.properties.empty() ? "" : " properties=\"" + item.properties + "\"") + "/>";
  opf += toc.empty() ? "</manifest><spine>" : "</manifest><spine toc=\"" + toc + "\">";
  for (const auto& idref : spine) opf += "<itemref idref=\"" + idref + "\"/>";
  return opf + "</spine></package>";
}

// The body is inserted as markup, not as plain text, so tags in it take effect.
inline std::string xhtml(const std::string& title, const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>" +
         title + "</title></head><body>" + body + "</body></html>";
}

// A book under OEBPS/: the chapters (file name, markup) in spine order, plus other entries.
struct Book {
  std::string title = "A Book";
  // File names are relative to OEBPS/, and the order here is the reading order.
  std::vector<std::pair<std::string, std::string>> chapters;
  // Added at the end under the names as given, so a file that belongs beside the chapters needs
  // the OEBPS/ prefix.
  std::vector<Entry> extra;
  // Listed in the manifest and also in the spine, after the chapters. The file behind an item has
  // to be supplied through extra.
  std::vector<Item> extraItems;

  std::vector<Entry> entries() const {
    std::vector<Item> items;
    std::vector<std::string> spine;
    for (std::size_t k = 0; k < chapters.size(); ++k) {
      // Ids follow the position: c0, c1 and so on, so extra items need other ids. The href has no
      // folder because it is resolved from the package file, which lies in OEBPS/ itself.
      items.push_back({"c" + std::to_string(k), chapters[k].first});
      spine.push_back("c" + std::to_string(k));
    }
    for (const auto& item : extraItems) {
      items.push_back(item);
      spine.push_back(item.id);
    }
    // EPUB wants the mimetype entry first and uncompressed, so that the type can be read at a
    // fixed place in the file.
    std::vector<Entry> out{{"mimetype", "application/epub+zip", false},
                           {"META-INF/container.xml", container()},
                           {"OEBPS/content.opf", package(title, items, spine)}};
    for (const auto& [name, markup] : chapters) out.push_back({"OEBPS/" + name, markup});
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
  }
  std::string bytes() const { return zipBytes(entries()); }
};

// Image headers with the given sizes: enough for a reader that measures, not decodes.
inline std::string bigEndian32(std::uint32_t v) {
  // Each cast keeps the lowest eight bits of the shifted value, so 500 becomes 00 00 01 F4.
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
inline std::string littleEndian16(std::uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
inline std::string littleEndian24(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16)};
}
// Works because littleEndian16 drops everything above bit 15: the first call writes the low half
// and the second the high half.
inline std::string littleEndian32(std::uint32_t v) { return littleEndian16(v) + littleEndian16(v >> 16); }

inline std::string pngHeader(std::uint32_t width, std::uint32_t height) {
  // The explicit length is needed because the literal contains zero bytes, which would otherwise
  // end it early.
  std::string ihdr = "IHDR" + bigEndian32(width) + bigEndian32(height) + std::string("\x08\x06\x00\x00\x00", 5);
  // A PNG checksum covers the chunk type and its data but not the length in front, which is why
  // the type is already part of this string. The length written below is 13: two sizes of four
  // bytes and five more.
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), ihdr.size());
  return std::string("\x89PNG\r\n\x1A\n", 8) + bigEndian32(13) + ihdr + bigEndian32(crc);
}

// The given size goes into the screen descriptor, while the image inside stays one pixel, so the
// size to expect is that of the screen.
inline std::string gifImage(std::uint16_t width, std::uint16_t height) {
  // Screen descriptor, a two-colour table, one image of one pixel, trailer.
  return "GIF89a" + littleEndian16(width) + littleEndian16(height) +
         std::string(
             "\x80\x00\x00\x00\x00\x00\xff\xff\xff\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
             25);
}

inline std::string jpegHeader(std::uint16_t width, std::uint16_t height) {
  // JPEG stores numbers high byte first, and its frame header names the height before the width,
  // the reverse of the parameter order.
  const auto be16 = [](std::uint16_t v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v)}; };
  // SOI, an APP0 segment, then SOF0 with one component.
  return std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20) +
         std::string("\xFF\xC0\x00\x0B\x08", 5) + be16(height) + be16(width) + std::string("\x01\x01\x11\x00", 4);
}

inline std::string riff(const std::string& chunk, const std::string& payload) {
  // The inner size counts the payload alone. The outer one counts all that follows it, including
  // the form name and the chunk header: a payload of 10 bytes gives 4 + 4 + 4 + 10 = 22.
  const std::string body = "WEBP" + chunk + littleEndian32(static_cast<std::uint32_t>(payload.size())) + payload;
  return "RIFF" + littleEndian32(static_cast<std::uint32_t>(body.size())) + body;
}
inline std::string webpLossy(std::uint16_t width, std::uint16_t height) {
  // The lossy form stores width and height as they are, unlike the two forms below. Each has 14
  // bits, so sizes must stay under 16,384.
  return riff("VP8 ", std::string("\x30\x01\x00\x9D\x01\x2A", 6) + littleEndian16(width) + littleEndian16(height));
}
inline std::string webpLossless(std::uint32_t width, std::uint32_t height) {
  // Both sizes are stored less one, the width in the low 14 bits and the height in the next 14.
  // For 100 by 50 that is 99 + 49 * 16,384 = 802,915. A size of 0 would wrap round.
  return riff("VP8L", "\x2F" + littleEndian32((width - 1) | (height - 1) << 14));
}
inline std::string webpExtended(std::uint32_t width, std::uint32_t height) {
  // Three bytes each, again less one: a width of 300 is stored as 299, written 2B 01 00.
  return riff("VP8X", std::string(4, '\0') + littleEndian24(width - 1) + littleEndian24(height - 1));
}

// Takes no size: the picture is always 10 by 10, stated in the root element's attributes.
inline std::string svgImage() {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect width=\"10\" "
         "height=\"10\"/></svg>";
}

} // namespace epubbook
