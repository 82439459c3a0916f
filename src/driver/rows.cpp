// driver/rows.cpp — hands rows to the renderer in screen order; keeps the even rows
// of an interlaced image until the fourth pass brings them out.
#include "driver/rows.h"

#include "common/options.h"
#include "common/width.h"
#include "display/mode.h"
#include "gif/header.h"
#include "platform/memory.h"
#include "render/diffuse.h"
#include "render/ordered.h"

namespace ravo::driver {
namespace {

constexpr uint16_t kMaxStoredRows = 600;  // the tallest screen mode

int16_t interlaceActive;
int16_t pass;
uint16_t storedRowWidth;
uint16_t storedRowCount;  // image rows covered by the store: the height, at most 600
uint16_t imageHeight;     // the pass bookkeeping follows the whole image
uint16_t passRow;         // passes 1..3: the image row the next incoming row belongs to
uint8_t* storedRows[kMaxStoredRows];
gif::RowSink rendererOverride;

int16_t renderRow(const uint8_t* row, uint16_t length) {
  if (rendererOverride) return rendererOverride(row, length);
  if (viewerOptions().uniformMode) return render::renderRowOrdered(row, length);
  return render::renderRowDiffused(row, length);
}

// After the last row of a pass: on to the next pass that has a row in the image.
// Pass 4 (the odd rows) always comes, and draws from screen row 0.
void nextPass() {
  if (pass == 1 && imageHeight > 4) {
    pass = 2;
    passRow = 4;
  } else if (pass <= 2 && imageHeight > 2) {
    pass = 3;
    passRow = 2;
  } else {
    pass = 4;
    passRow = 0;
    render::setCurrentRow(0);
  }
}

// The stored even row that pass 4 draws at screen row currentRow, or nullptr.
const uint8_t* storedRowAt(int16_t row) {
  if (row < 0 || asUnsigned(row) >= storedRowCount) return nullptr;
  return storedRows[row];
}

}  // namespace

int16_t emitRow(const uint8_t* row, uint16_t length) {
  if (!interlaceActive) return renderRow(row, length);
  if (pass < 4) return storeInterlacedRow(row, length);

  // Pass 4: the stored even row above the incoming odd row goes first.
  const int16_t at = render::currentRow();
  if (at < 0 || asUnsigned(at) >= imageHeight) return 0;  // more rows than the image has
  const uint8_t* stored = storedRowAt(at);
  // Without a stored row (rows 600 and on) the screen's bottom has been reached.
  if (!stored) return 0;
  if (renderRow(stored, storedRowWidth) < 1) return 0;
  return renderRow(row, length);
}

int16_t allocInterlaceRows() {
  const gif::GifImageDescriptor& image = gif::imageDescriptor();
  return allocInterlaceRowsFor(image.width, image.height, display::videoMode().screenWidth);
}

int16_t allocInterlaceRowsFor(uint16_t width, uint16_t height, int16_t screenWidth) {
  interlaceActive = 1;
  storedRowWidth = width;
  if (screenWidth >= 0 && storedRowWidth > asUnsigned(screenWidth)) {
    storedRowWidth = asUnsigned(screenWidth);
  }
  imageHeight = height;
  storedRowCount = imageHeight > kMaxStoredRows ? kMaxStoredRows : imageHeight;
  render::setCurrentRow(0);
  pass = 1;
  passRow = 0;
  for (uint16_t i = 0; i < storedRowCount; i = u16(i + 2)) {
    storedRows[i] = static_cast<uint8_t*>(platform::heapAllocateZeroed(storedRowWidth));
    if (!storedRows[i]) return -1;
  }
  return 0;
}

void freeInterlaceRows() {
  // Odd heights: the last image row is even and no odd row brings it out.
  if (interlaceActive && pass == 4 && imageHeight > 0) {
    const int16_t at = render::currentRow();
    if (at >= 0 && asUnsigned(at) == imageHeight - 1) {
      if (const uint8_t* stored = storedRowAt(at)) renderRow(stored, storedRowWidth);
    }
  }
  for (uint16_t i = 0; i < kMaxStoredRows; ++i) {
    platform::heapFree(storedRows[i]);
    storedRows[i] = nullptr;
  }
}

int16_t storeInterlacedRow(const uint8_t* row, uint16_t length) {
  if (passRow >= imageHeight) return -1;  // an image of height 0: no row has a place
  int16_t result = 0;                     // rows from 600 on are accepted and dropped
  if (passRow < storedRowCount) {
    const uint16_t n = length > storedRowWidth ? storedRowWidth : length;
    uint8_t* block = storedRows[passRow];
    for (uint16_t i = 0; i < n; ++i) block[i] = row[i];
    result = 1;
  }
  const uint16_t step = pass == 3 ? 4 : 8;
  const uint32_t next = uint32_t{passRow} + step;
  if (next >= imageHeight) {
    nextPass();
  } else {
    passRow = u16(next);
  }
  if (pass < 4) render::setCurrentRow(s16(passRow < kMaxStoredRows ? passRow : kMaxStoredRows));
  return result;
}

void resetRowDispatch() {
  for (uint16_t i = 0; i < kMaxStoredRows; ++i) {
    platform::heapFree(storedRows[i]);
    storedRows[i] = nullptr;
  }
  interlaceActive = 0;
  pass = 0;
  storedRowWidth = 0;
  storedRowCount = 0;
  imageHeight = 0;
  passRow = 0;
  rendererOverride = nullptr;
}

int16_t interlacePass() {
  return pass;
}

void setRowRendererForTests(gif::RowSink renderer) {
  rendererOverride = renderer;
}

}  // namespace ravo::driver
