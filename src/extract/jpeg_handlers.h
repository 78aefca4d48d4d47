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

// The pieces of one JPEG file that the JPEG data of DefineBitsJPEG2/3/4 makes.
// Flash writes a table block (SOI, DQT/DHT, EOI) and then an image block (SOI,
// frame header, SOS, scan, EOI); before SWF 8 it may also put the bytes FF D9
// FF D8 in front. The image block is the one whose SOI is the last before the
// first SOS; the tables of the blocks before it go right before its SOS,
// without those blocks' SOI and EOI markers. Data with a single image block
// (one SOI, as most tools other than Flash write it) is a complete JPEG
// already and stays as it stands. Throws a ProblemError (kJpegNoScan,
// kJpegNoImageStart) for data that holds no image block.
JpegPieces AssembleImageBlocks(ByteView data);

}  // namespace quarrimo
