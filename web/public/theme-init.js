// Runs before the first frame is drawn so that it already has the right colours; the page's
// policy forbids inline scripts, hence a file of its own. It must never throw: a failure here
// would only cost the first frame its theme, never the page.
(function () {
  try {
    var stored = null;
    try {
      stored = window.localStorage.getItem("docs_theme");
    } catch (e) {
      stored = null;
    }
    var dark = stored === "dark";
    if (stored === null || stored === "system") {
      try {
        dark = window.matchMedia("(prefers-color-scheme: dark)").matches;
      } catch (e) {
        dark = false;
      }
    }
    var root = document.documentElement;
    if (dark) root.classList.add("dark");
    else root.classList.remove("dark");
    root.style.colorScheme = dark ? "dark" : "light";
  } catch (e) {
    // Nothing to do: the theme provider sets the same class once the application runs.
  }
})();
