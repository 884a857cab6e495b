// Hides the picture of every video on the page while its sound plays on, or
// shows it again.
const on = !document.documentElement.hasAttribute('data-talvo-audio-only');
document.documentElement.toggleAttribute('data-talvo-audio-only', on);
for (const video of document.querySelectorAll('video')) video.style.visibility = on ? 'hidden' : '';
return on;
