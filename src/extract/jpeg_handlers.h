#pragma once
// DefineBits (6) with JPEGTables (8), DefineBitsJPEG2 (21), DefineBitsJPEG3 (35).
// Each handler reassembles the stored bytes into one self-contained image
// file and makes it a catalogue item; the bytes are never re-encoded.

#include <cstdint>
#include <vector>

#include "platform/jpeg_image.h"
#include "swf/walk_state.h"

namespace quarrimo {

// Byte ranges that, written one after another, make one image file.
using JpegPieces = std::vector<ByteView>;

void JpegTablesHandler(TagContext& ctx, const Tag& tag);
void DefineBitsHandler(TagContext& ctx, const Tag& tag);
void DefineBitsJpeg2Handler(TagContext& ctx, const Tag& tag);
void DefineBitsJpeg3Handler(TagContext& ctx, const Tag& tag);

// Runs where the movie ends (its End tag, or the point where a damaged movie
// breaks off): a DefineBits still waiting for tables is dealt with here.
void FlushPendingJpeg(TagContext& ctx);

// The one step in which every image item is made, in the catalogue's order:
// store a new image object and load it with the pieces, write the entry,
// append the line "<id>a<code>.JPG" (".PNG", ".GIF"), advance the counters.
// A load that fails (JpegError) leaves no entry, no line and the counters as
// they were.
void MakeJpegItem(TagContext& ctx, const JpegPieces& pieces, std::uint16_t code, std::uint16_t character_id,
                  ImageFormat format = ImageFormat::Jpeg);

// The pieces of a DefineBits image completed with the tables of JPEGTables:
// the tables stand after the image's own SOI and frame header, right before
// its SOS marker. Empty tables leave the image as it is.
JpegPieces SpliceJpegTables(ByteView image, ByteView tables);

}  // namespace quarrimo
