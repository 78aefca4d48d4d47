// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's readers are our reference decoders; make sure they are there, and
// that the fixtures we write without a library read as what they claim.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include "gif_fixtures.h"

TEST(ReferenceDecoders, QtReadsEveryFormatWeCheck) {
  const auto formats = QImageReader::supportedImageFormats();
  for (const char* f : {"bmp", "png", "gif", "jpeg"}) EXPECT_TRUE(formats.contains(f)) << f;
}

// The tests' GIF writer: Qt reads every pixel as written, past the clear
// codes and the sub-blocks' ends (300 pixels a row crosses both).
TEST(ReferenceDecoders, TheTestGifsDecode) {
  const std::vector<std::uint8_t> gif = quarrimo::test::EncodeGif(300, 7);
  QByteArray bytes(reinterpret_cast<const char*>(gif.data()), static_cast<qsizetype>(gif.size()));
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer, "gif");
  const QImage image = reader.read();
  ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
  ASSERT_EQ(image.size(), QSize(300, 7));
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 300; ++x) ASSERT_EQ(qGray(image.pixel(x, y)), (x + y) % 256) << x << ", " << y;
}
