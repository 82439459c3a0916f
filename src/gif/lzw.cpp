#include "gif/lzw.h"
namespace ravo::gif {
int16_t nextGifByte() { return -1; }
int16_t decodeImage(uint16_t) { return -1; }
}  // namespace ravo::gif
