#include "palette/simplex_record.h"
namespace ravo::palette {
SimplexRecord decodeSimplexRecord(const uint8_t*) { return SimplexRecord{}; }
void encodeSimplexRecord(const SimplexRecord&, uint8_t*) {}
}  // namespace ravo::palette
