// Test tool: key combinations and clicks into an X11 window as the keyboard and the mouse give
// them (XTest), after giving the window the input focus (there is no window manager under Xvfb).
// For the cases that need the program without automation, where the page cannot be driven by
// script. A click is "click:X,Y" in the window's own coordinates.
//   qv-e2e-user-input 0x1a00003 ctrl+n click:94,92
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

KeyCode code_of(Display* display, const std::string& name) {
  static const struct {
    const char* name;
    const char* keysym;
  } kModifiers[] = {{"ctrl", "Control_L"}, {"shift", "Shift_L"}, {"alt", "Alt_L"}};
  const char* keysym = name.c_str();
  for (const auto& m : kModifiers) {
    if (name == m.name) keysym = m.keysym;
  }
  KeySym sym = XStringToKeysym(keysym);
  return sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: qv-e2e-user-input WINDOW-ID (KEY[+KEY...] | click:X,Y)...\n", stderr);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fputs("cannot open the display\n", stderr);
    return 1;
  }
  Window window = std::strtoul(argv[1], nullptr, 0);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return 1;
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(display, window, attributes.root, attributes.width / 2,
                        attributes.height / 2, &x, &y, &child);
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
  XSync(display, False);

  for (int i = 2; i < argc; ++i) {
    std::string combo = argv[i];
    int cx = 0, cy = 0;
    if (std::sscanf(argv[i], "click:%d,%d", &cx, &cy) == 2) {
      XTranslateCoordinates(display, window, attributes.root, cx, cy, &x, &y, &child);
      XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
      XTestFakeButtonEvent(display, 1, True, 30);
      XTestFakeButtonEvent(display, 1, False, 30);
      XSync(display, False);
      continue;
    }
    std::vector<KeyCode> keys;
    for (std::size_t start = 0; start <= combo.size();) {
      std::size_t end = combo.find('+', start);
      if (end == std::string::npos) end = combo.size();
      KeyCode code = code_of(display, combo.substr(start, end - start));
      if (!code) {
        std::fprintf(stderr, "unknown key in %s\n", argv[i]);
        return 2;
      }
      keys.push_back(code);
      start = end + 1;
    }
    for (KeyCode code : keys) XTestFakeKeyEvent(display, code, True, 30);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
      XTestFakeKeyEvent(display, *it, False, 30);
    XSync(display, False);
  }
  XCloseDisplay(display);
  return 0;
}
