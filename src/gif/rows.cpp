/*
 * Refuses every row and the interlace allocation with -1, and keeps no state between calls.
 */
#include "gif/rows.h"
namespace ravo::gif {
int16_t emitRow(const uint8_t*, uint16_t) { return -1; }
int16_t allocInterlaceRows() { return -1; }
int16_t freeInterlaceRows() { return 0; }
int16_t storeInterlacedRow(const uint8_t*, uint16_t) { return -1; }
void resetRowDispatch() {}
}  // namespace ravo::gif
