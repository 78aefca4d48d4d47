// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// DefineBits (6) with JPEGTables (8), DefineBitsJPEG2 (21), DefineBitsJPEG3 (35).
// Each handler reassembles the stored bytes into one self-contained image
// file and makes it an item; the bytes are never re-encoded.

#include <cstdint>
#include <vector>

#include "extract/walk_state.h"

namespace quarrimo {

// Byte ranges that, written one after another, make one image file.
using JpegPieces = std::vector<ByteView>;

void JpegTablesHandler(TagContext& ctx, const Tag& tag);
void DefineBitsHandler(TagContext& ctx, const Tag& tag);
// DefineBitsJPEG2, and by default DefineBitsJPEG3, whose alpha plane the
// default mode never reads.
void DefineBitsJpegHandler(TagContext& ctx, const Tag& tag);
// Full mode's DefineBitsJPEG3 (35) and DefineBitsJPEG4 (90): the JPEG item as
// by default, then the picture with its alpha plane as a PNG item
// "<id>a<code>.alpha.PNG".
void DefineBitsJpegWithAlphaHandler(TagContext& ctx, const Tag& tag);

// The size a whole picture file (PNG, GIF or JPEG, as image tags and binary
// data hold them) states in its header, read without decoding; no facts
// when the header does not say.
ItemFacts PictureFileFacts(ByteView file);

// Runs where the movie ends (its End tag, or the point where a damaged movie
// breaks off): a DefineBits still waiting for tables is dealt with here.
void FlushPendingJpeg(TagContext& ctx);

// The pieces of a DefineBits image completed with the tables of JPEGTables:
// the tables stand after the image's own SOI and frame header, right before
// its SOS marker. Empty tables leave the image as it is.
JpegPieces SpliceJpegTables(ByteView image, ByteView tables);

}  // namespace quarrimo
