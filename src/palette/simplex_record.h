// palette/simplex_record.h — one colour simplex as the uniform palette file stores it.
#pragma once

#include <cstdint>

namespace ravo::palette {

// 54 bytes in the file, little-endian, in this field order. Positions are in
// 1/64 of a colour unit.
struct SimplexRecord {
  int16_t kind;            // 0 leaf; 2 or more split; 1 or negative empty leaf
  uint8_t cornerIndex[4];  // palette indices of corners 0..3
  int16_t origin[3];       // corner 0, absolute R, G, B
  int16_t corner1[3];      // corners in the local frame
  int16_t corner2[3];
  int16_t corner3[3];
  int16_t turn1Sine;  // Q15 turns into the local frame
  int16_t turn1Cosine;
  int16_t turn2Sine;
  int16_t turn2Cosine;
  uint16_t splitWeights[4];  // 1/1024 in memory (the file holds 1/65536)
  int16_t children[4];       // record numbers; 0 none
};

constexpr int kSimplexRecordBytes = 54;
constexpr int kMaxSimplexRecords = 199;

// The record's fields from its 54 file bytes, and back (no rescaling either way).
SimplexRecord decodeSimplexRecord(const uint8_t* bytes);
void encodeSimplexRecord(const SimplexRecord& record, uint8_t* bytes);

}  // namespace ravo::palette
