// Software decoders of the block-compressed formats the GPU may lack:
// S3TC (DXT1, DXT3, DXT5) and ETC1.
//
// S3TC pixels come out as u32 words B | G << 8 | R << 16 | A << 24 (memory
// order B, G, R, A). DXT1 follows the standard rules: c0 > c1 selects four
// colours, otherwise three and a transparent black; the colour blocks of
// DXT3 and DXT5 always have four colours. 5- and 6-bit channels are widened
// by bit replication. ETC1 pixels come out as R, G, B bytes.
#pragma once

#include <cstdint>

namespace Pelvane
{

// One 8-byte DXT1 colour block into 16 pixels, row by row. opaqueAlpha is
// the alpha of every pixel but a three-colour block's transparent one.
void DecodeDxtBlock(const uint8_t* block, uint32_t* out, uint32_t opaqueAlpha = 0xFF);
void DecodeDxt3Block(const uint8_t* block, uint32_t* out);
void DecodeDxt5Block(const uint8_t* block, uint32_t* out);

// A whole picture: variant 1 DXT1 (8-byte blocks), 2-3 DXT3, 4-5 DXT5
// (16-byte blocks); any other variant decodes nothing and answers false.
// out holds width x height words; edge pixels outside the picture are dropped.
// blockBytes is the size of the block data, which must hold every block.
bool DecodeDxtImage(const uint8_t* blocks, uint64_t blockBytes, uint32_t width, uint32_t height, uint32_t variant,
                    uint32_t* out);

// One ETC1 block (two big-endian words) into the pixels at (x, y) of an RGB
// picture with the given row stride in bytes, clipped to width x height.
void DecodeEtc1Block(uint32_t high, uint32_t low, uint8_t* out, uint32_t stride, uint32_t x, uint32_t y,
                     uint32_t width, uint32_t height);
bool DecodeEtc1Image(const uint8_t* blocks, uint64_t blockBytes, uint32_t width, uint32_t height, uint8_t* out);

} // namespace Pelvane
