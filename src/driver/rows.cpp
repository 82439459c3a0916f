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

// The four passes of an interlaced image: the image row each begins with and
// the step to its next row. Passes 1 to 3 bring the even rows, which the store
// keeps; pass 4 brings the odd rows, and each is drawn below the stored even
// row above it, so that the screen fills in pairs from row 0.
struct InterlacePass {
  uint16_t firstRow;
  uint16_t step;
};
constexpr InterlacePass kInterlacePasses[4] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
constexpr int16_t kLastPass = 4;

const InterlacePass& passNumbered(int16_t number) {
  return kInterlacePasses[number - 1];
}

int16_t interlaceActive;
int16_t pass;
uint16_t storedRowWidth;
uint16_t storedRowCount;  // image rows covered by the store: the height, at most 600
uint16_t imageHeight;     // the pass bookkeeping follows the whole image
uint16_t passRow;         // passes 1..3: the image row the next incoming row belongs to
uint8_t* storedRows[kMaxStoredRows];
uint16_t storedRowsEnd;  // storedRows from here on are all null
gif::RowSink rendererOverride;

int16_t renderRow(const uint8_t* row, uint16_t length) {
  if (rendererOverride) return rendererOverride(row, length);
  if (viewerOptions().uniformMode) return render::renderRowOrdered(row, length);
  return render::renderRowDiffused(row, length);
}

// After the last row of a pass: on to the next pass that has a row in the image.
// Pass 4 (the odd rows) always comes, and draws from screen row 0.
void nextPass() {
  for (int16_t next = s16(pass + 1); next < kLastPass; ++next) {
    if (passNumbered(next).firstRow < imageHeight) {
      pass = next;
      passRow = passNumbered(next).firstRow;
      return;
    }
  }
  pass = kLastPass;
  passRow = 0;
  render::setCurrentRow(0);
}

// The stored even row that pass 4 draws at screen row currentRow, or nullptr.
const uint8_t* storedRowAt(int16_t row) {
  if (row < 0 || asUnsigned(row) >= storedRowCount) return nullptr;
  return storedRows[row];
}

// Passes 1 to 3: keeps the row at its image row (when that is within the
// store) and moves on to the pass's next row; 1 stored, 0 dropped (rows from
// 600 on), -1 when the image has no row for it (height 0).
int16_t storeInterlacedRow(const uint8_t* row, uint16_t length) {
  if (passRow >= imageHeight) return -1;  // an image of height 0: no row has a place
  int16_t result = 0;                     // rows from 600 on are accepted and dropped
  if (passRow < storedRowCount) {
    const uint16_t n = length > storedRowWidth ? storedRowWidth : length;
    uint8_t* block = storedRows[passRow];
    for (uint16_t i = 0; i < n; ++i) block[i] = row[i];
    result = 1;
  }
  const uint32_t next = uint32_t{passRow} + passNumbered(pass).step;
  if (next >= imageHeight) {
    nextPass();
  } else {
    passRow = u16(next);
  }
  if (pass < kLastPass)
    render::setCurrentRow(s16(passRow < kMaxStoredRows ? passRow : kMaxStoredRows));
  return result;
}

}  // namespace

int16_t emitRow(const uint8_t* row, uint16_t length) {
  if (!interlaceActive) return renderRow(row, length);
  if (pass < kLastPass) return storeInterlacedRow(row, length);

  // Pass 4: the stored even row above the incoming odd row goes first.
  const int16_t at = render::currentRow();
  if (at < 0 || asUnsigned(at) >= imageHeight) return 0;  // more rows than the image has
  const uint8_t* stored = storedRowAt(at);
  // Without a stored row (rows 600 and on) the screen's bottom has been reached.
  if (!stored) return 0;
  if (renderRow(stored, storedRowWidth) < 1) return 0;
  return renderRow(row, length);
}

bool screenComplete() {
  if (!interlaceActive) return render::belowScreen();
  if (pass < kLastPass) return false;
  const int16_t at = render::currentRow();
  return at < 0 || asUnsigned(at) >= imageHeight || !storedRowAt(at) || render::belowScreen();
}

int16_t emitRowUntilComplete(const uint8_t* row, uint16_t length) {
  const int16_t result = emitRow(row, length);
  if (result < 0) return result;
  return screenComplete() ? kScreenComplete : result;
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
  passRow = passNumbered(1).firstRow;
  for (uint16_t i = 0; i < storedRowCount; i = u16(i + 2)) {
    storedRows[i] = static_cast<uint8_t*>(platform::heapAllocateZeroed(storedRowWidth));
    if (i >= storedRowsEnd) storedRowsEnd = u16(i + 1);
    if (!storedRows[i]) return -1;
  }
  return 0;
}

namespace {

// Frees the stored rows; the loop stops where they end, so that a run without
// an interlaced image never touches the pages of the row pointers.
void releaseStoredRows() {
  for (uint16_t i = 0; i < storedRowsEnd; ++i) {
    platform::heapFree(storedRows[i]);
    storedRows[i] = nullptr;
  }
  storedRowsEnd = 0;
}

}  // namespace

void freeInterlaceRows() {
  // Odd heights: the last image row is even and no odd row brings it out.
  if (interlaceActive && pass == kLastPass && imageHeight > 0) {
    const int16_t at = render::currentRow();
    if (at >= 0 && asUnsigned(at) == imageHeight - 1) {
      if (const uint8_t* stored = storedRowAt(at)) renderRow(stored, storedRowWidth);
    }
  }
  releaseStoredRows();
}

void resetRowDispatch() {
  releaseStoredRows();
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
