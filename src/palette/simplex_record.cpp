// palette/simplex_record.cpp — a simplex record to and from its 54 file bytes.
#include "palette/simplex_record.h"

#include "common/width.h"

namespace ravo::palette {

namespace {
// The fields in file order, two bytes at a time, little-endian; each call moves
// the cursor past the field.
uint16_t takeU16(const uint8_t*& at) {
  const uint16_t v = littleEndian16(at);
  at += 2;
  return v;
}
int16_t takeS16(const uint8_t*& at) {
  return s16(takeU16(at));
}

// Low byte first, the mirror of takeU16: 0x1234 goes out as 34 then 12, and the cursor ends two
// bytes further on.
void putU16(uint8_t*& at, uint16_t v) {
  *at++ = lowByte(v);
  *at++ = lowByte(v >> 8);
}
void putS16(uint8_t*& at, int16_t v) {
  putU16(at, asUnsigned(v));
}
}  // namespace

// Reads exactly 54 bytes with no length check, so the caller must supply them all: 2 for kind, 4
// corner indices, 24 for the four coordinate triples, and 8 each for turns, weights and children.
SimplexRecord decodeSimplexRecord(const uint8_t* bytes) {
  const uint8_t* at = bytes;
  SimplexRecord r{};
  r.kind = takeS16(at);
  for (uint8_t& c : r.cornerIndex) c = *at++;
  for (int16_t& v : r.origin) v = takeS16(at);
  for (int16_t& v : r.corner1) v = takeS16(at);
  for (int16_t& v : r.corner2) v = takeS16(at);
  for (int16_t& v : r.corner3) v = takeS16(at);
  r.turn1Sine = takeS16(at);
  r.turn1Cosine = takeS16(at);
  r.turn2Sine = takeS16(at);
  r.turn2Cosine = takeS16(at);
  // Unsigned, because a file weight in 1/65536 can reach 65535, beyond int16_t; 32768 is one half.
  for (uint16_t& w : r.splitWeights) w = takeU16(at);
  for (int16_t& c : r.children) c = takeS16(at);
  return r;
}

// Must keep the field order of decodeSimplexRecord; bytes needs room for all 54.
void encodeSimplexRecord(const SimplexRecord& r, uint8_t* bytes) {
  uint8_t* at = bytes;
  putS16(at, r.kind);
  for (uint8_t c : r.cornerIndex) *at++ = c;
  for (int16_t v : r.origin) putS16(at, v);
  for (int16_t v : r.corner1) putS16(at, v);
  for (int16_t v : r.corner2) putS16(at, v);
  for (int16_t v : r.corner3) putS16(at, v);
  putS16(at, r.turn1Sine);
  putS16(at, r.turn1Cosine);
  putS16(at, r.turn2Sine);
  putS16(at, r.turn2Cosine);
  for (uint16_t w : r.splitWeights) putU16(at, w);
  for (int16_t c : r.children) putS16(at, c);
}

}  // namespace ravo::palette
