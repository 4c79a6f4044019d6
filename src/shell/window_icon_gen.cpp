// Build tool: writes the C++ source of window_icon_rgba() from a 32 × 32 PNG.
//   qv-window-icon-gen icons/32x32.png out.cpp
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>

#include "util/handle.h"

using PixbufPtr = qv::Handle<GdkPixbuf, g_object_unref>;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: qv-window-icon-gen ICON.png OUT.cpp\n", stderr);
    return 2;
  }
  GError* error = nullptr;
  PixbufPtr icon(gdk_pixbuf_new_from_file(argv[1], &error));
  if (!icon) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error->message);
    return 1;
  }
  if (gdk_pixbuf_get_width(icon.get()) != 32 || gdk_pixbuf_get_height(icon.get()) != 32) {
    std::fprintf(stderr, "%s: expected 32 x 32 pixels\n", argv[1]);
    return 1;
  }
  PixbufPtr rgba(gdk_pixbuf_get_has_alpha(icon.get())
                     ? GDK_PIXBUF(g_object_ref(icon.get()))
                     : gdk_pixbuf_add_alpha(icon.get(), FALSE, 0, 0, 0));
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba.get());
  int stride = gdk_pixbuf_get_rowstride(rgba.get());
  qv::Handle<FILE, fclose> file(std::fopen(argv[2], "w"));
  if (!file) return 1;
  FILE* out = file.get();
  std::fputs(
      "// Generated from the 32 x 32 window icon; do not edit.\n"
      "#include \"shell/window_icon.h\"\n\nnamespace qv {\nnamespace {\n"
      "constexpr uint8_t kPixels[4096] = {\n",
      out);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32 * 4; ++x) std::fprintf(out, "%u,", pixels[y * stride + x]);
    std::fputc('\n', out);
  }
  std::fputs(
      "};\n}  // namespace\n\n"
      "std::span<const uint8_t> window_icon_rgba() { return kPixels; }\n\n}  // namespace qv\n",
      out);
  return 0;
}
