#include "extract/catalogue.h"

namespace quarrimo {
namespace {

template <class T>
void PutSlot(std::vector<std::unique_ptr<T>>& slots, std::int32_t index, std::unique_ptr<T> object) {
  const auto i = static_cast<std::size_t>(index);
  if (slots.size() <= i) slots.resize(i + 1);
  slots[i] = std::move(object);  // an object left from an earlier movie is released here
}

template <class T>
const T* SlotAt(const std::vector<std::unique_ptr<T>>& slots, std::int32_t index, std::int32_t counter) {
  if (index < 1 || index >= counter || static_cast<std::size_t>(index) >= slots.size()) return nullptr;
  return slots[static_cast<std::size_t>(index)].get();
}

}  // namespace

void Catalogue::Reset() {
  ItemCounter = JpegCounter = BitmapCounter = SoundCounter = 1;
  ResourceItems.assign(1, ResourceItem{});
  JpegSlots.clear();
  BitmapSlots.clear();
  SoundSlots.clear();
}

void Catalogue::StoreJpeg(std::unique_ptr<JpegImage> image) { PutSlot(JpegSlots, JpegCounter, std::move(image)); }
void Catalogue::StoreBitmap(std::unique_ptr<MemoryStream> stream) {
  PutSlot(BitmapSlots, BitmapCounter, std::move(stream));
}
void Catalogue::StoreSound(std::unique_ptr<MemoryStream> stream) {
  PutSlot(SoundSlots, SoundCounter, std::move(stream));
}

void Catalogue::SetEntry(std::int32_t slot, std::string_view kind) {
  const auto i = static_cast<std::size_t>(ItemCounter);
  if (ResourceItems.size() <= i) ResourceItems.resize(i + 1);
  ResourceItems[i] = ResourceItem{slot, std::string(kind.substr(0, 3))};
}

const ResourceItem* Catalogue::Entry(std::size_t line) const {
  if (line + 1 >= static_cast<std::size_t>(ItemCounter) || line + 1 >= ResourceItems.size()) return nullptr;
  return &ResourceItems[line + 1];
}

// PNG and GIF files from DefineBitsJPEG2/3 share the JPEG slots.
bool Catalogue::IsImageKind(std::string_view kind) { return kind == "jpg" || kind == "png" || kind == "gif"; }

const JpegImage* Catalogue::JpegAt(const ResourceItem& item) const {
  if (!IsImageKind(item.Kind)) return nullptr;
  return SlotAt(JpegSlots, item.SlotNumber, JpegCounter);
}
const MemoryStream* Catalogue::BitmapAt(const ResourceItem& item) const {
  return SlotAt(BitmapSlots, item.SlotNumber, BitmapCounter);
}
const MemoryStream* Catalogue::SoundAt(const ResourceItem& item) const {
  return SlotAt(SoundSlots, item.SlotNumber, SoundCounter);
}

const ItemBytes* Catalogue::SavedItemBytes(const ResourceItem& item) const {
  if (IsImageKind(item.Kind)) {
    if (const JpegImage* image = JpegAt(item)) return &image->Held();
  } else if (item.Kind == "bmp") {
    if (const MemoryStream* stream = BitmapAt(item)) return &stream->Data();
  } else if (item.Kind == "MP3" || item.Kind == "WAV") {
    if (const MemoryStream* stream = SoundAt(item)) return &stream->Data();
  }
  return nullptr;
}

std::optional<std::span<const ByteSpan>> Catalogue::SavedPieces(const ResourceItem& item) const {
  if (const ItemBytes* bytes = SavedItemBytes(item)) return bytes->Pieces();
  return std::nullopt;
}

std::optional<std::span<const std::uint8_t>> Catalogue::SavedBytes(const ResourceItem& item) const {
  if (const ItemBytes* bytes = SavedItemBytes(item)) return bytes->Contiguous();
  return std::nullopt;
}

void Catalogue::KeepSourceOnlyIfWorthIt(std::size_t source_size) {
  std::vector<ItemBytes*> borrowed;
  std::uint64_t shared = 0;
  auto note = [&](ItemBytes& bytes) {
    if (!bytes.Borrowed()) return;
    borrowed.push_back(&bytes);
    shared += bytes.Size();
  };
  for (auto& image : JpegSlots)
    if (image) note(image->Held());
  for (auto& stream : BitmapSlots)
    if (stream) note(stream->Data());
  for (auto& stream : SoundSlots)
    if (stream) note(stream->Data());
  if (shared * 2 >= source_size) return;
  for (ItemBytes* bytes : borrowed) bytes->Detach();
}

}  // namespace quarrimo
