/* giflib_decode.c — the peer of the whole-process figures: opens a GIF with
 * giflib and decodes every row of its first image, the way an ordinary
 * program that only decodes would, and exits. Exit code 0 when the image was
 * decoded, 1 otherwise.
 *
 *   giflib_decode FILE.gif
 */
#include <gif_lib.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: giflib_decode FILE.gif\n");
    return 2;
  }
  int error = 0;
  GifFileType* gif = DGifOpenFileName(argv[1], &error);
  if (gif == NULL) {
    fprintf(stderr, "giflib_decode: %s: %s\n", argv[1], GifErrorString(error));
    return 1;
  }
  GifRecordType type;
  int ok = 0;
  while (DGifGetRecordType(gif, &type) == GIF_OK && type != TERMINATE_RECORD_TYPE) {
    if (type == EXTENSION_RECORD_TYPE) {
      int code;
      GifByteType* ext;
      if (DGifGetExtension(gif, &code, &ext) != GIF_OK) break;
      while (ext != NULL) {
        if (DGifGetExtensionNext(gif, &ext) != GIF_OK) break;
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) != GIF_OK) break;
    const int width = gif->Image.Width;
    GifPixelType* line = malloc(width > 0 ? (size_t)width : 1);
    ok = line != NULL;
    for (int y = 0; ok && y < gif->Image.Height; ++y) ok = DGifGetLine(gif, line, width) == GIF_OK;
    free(line);
    break;
  }
  DGifCloseFile(gif, &error);
  return ok ? 0 : 1;
}
