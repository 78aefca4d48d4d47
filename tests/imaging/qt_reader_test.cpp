// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's readers are our reference decoders; make sure they are there.
#include <gtest/gtest.h>

#include <QImageReader>

TEST(ReferenceDecoders, QtReadsEveryFormatWeCheck) {
  const auto formats = QImageReader::supportedImageFormats();
  for (const char* f : {"bmp", "png", "gif", "jpeg"}) EXPECT_TRUE(formats.contains(f)) << f;
}
