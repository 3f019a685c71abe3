// Estimates the reading time of the page that includes this script from its
// word count, at two hundred words a minute.
document.addEventListener("DOMContentLoaded", function () {
  var target = document.getElementById("reading-time");
  if (!target) return;
  var words = document.body.innerText.split(/\s+/).filter(Boolean).length;
  var minutes = Math.max(1, Math.round(words / 200));
  target.textContent = minutes + (minutes === 1 ? " minute" : " minutes") + " for this page";
  document.body.setAttribute("data-script-ran", "yes");
});
