// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/timeline.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "platform/processor_time.h"
#include "swf/frame_records.h"
#include "swf/problem.h"
#include "swf/timeline_records.h"

namespace quarrimo {
namespace {

// A PlaceObject with its parts owned: the tags' bytes are gone by the time
// the frames are painted.
struct Placement {
  std::uint16_t code = 0;  // of its tag
  std::uint64_t offset = 0;
  bool move = false;
  std::uint16_t depth = 0;
  std::optional<std::uint16_t> character{};
  std::optional<Matrix> matrix{};
  std::optional<ColourTransform> colour_transform{};
  std::optional<std::uint16_t> ratio{};
  std::optional<std::string> name{};
  std::optional<std::uint16_t> clip_depth{};
  std::optional<std::vector<Filter>> filters{};
  std::optional<BlendMode> blend_mode{};
  std::optional<bool> cache_as_bitmap{};
  std::optional<bool> visible{};
  std::optional<Colour> background{};
};

struct Removal {
  std::uint16_t depth = 0;
};

using Command = std::variant<Placement, Removal>;

struct Frame {
  std::vector<Command> commands;
  std::vector<TimelineAction> actions;
  std::optional<std::string> label{};  // its first
  std::optional<Colour> background{};  // its last
};

// A timeline's tags read once, however often it is placed.
struct Script {
  std::vector<Frame> frames;                    // at least one
  std::map<std::string, std::uint32_t> labels;  // the first frame of each
};

class Notes {
 public:
  void Add(TimelineNoteKind kind, std::uint16_t id, std::uint64_t index = 0, std::uint16_t tag = 0,
           std::uint64_t offset = 0) {
    for (TimelineNote& n : list_)
      if (n.kind == kind && n.id == id) {
        ++n.count;
        return;
      }
    list_.push_back(TimelineNote{kind, id, index, tag, offset, 1});
  }
  std::vector<TimelineNote> Take() { return std::move(list_); }

 private:
  std::vector<TimelineNote> list_;
};

Placement PlacementOf(const PlaceObjectRecord& r, const Tag& tag) {
  Placement p;
  p.code = tag.code;
  p.offset = tag.offset;
  p.move = r.move;
  p.depth = r.depth;
  p.character = r.character_id;
  p.matrix = r.matrix;
  p.colour_transform = r.colour_transform;
  p.ratio = r.ratio;
  if (r.name) p.name = std::string(r.name->begin(), r.name->end());
  p.clip_depth = r.clip_depth;
  p.filters = r.filters;
  // A value that names no blend mode is drawn as normal, as players do.
  if (r.blend_mode) p.blend_mode = BlendModeFrom(*r.blend_mode).value_or(BlendMode::kNormal);
  if (r.cache_as_bitmap) p.cache_as_bitmap = *r.cache_as_bitmap != 0;
  if (r.visible) p.visible = *r.visible != 0;
  p.background = r.background_colour;
  return p;
}

// `tags` as frames. A sprite's actions are kept; the main timeline's are
// not obeyed, nor read.
Script ReadScript(std::span<const Tag> tags, bool sprite, Notes& notes) {
  Script script;
  Frame frame;
  std::uint32_t shown = 0;
  for (const Tag& tag : tags) {
    try {
      switch (tag.code) {
        case Code(TagCode::kShowFrame):
          script.frames.push_back(std::move(frame));
          frame = Frame{};
          ++shown;
          break;
        case Code(TagCode::kPlaceObject):
        case Code(TagCode::kPlaceObject2):
        case Code(TagCode::kPlaceObject3): frame.commands.emplace_back(PlacementOf(ReadPlaceObject(tag), tag));
          break;
        case Code(TagCode::kRemoveObject):
        case Code(TagCode::kRemoveObject2): frame.commands.emplace_back(Removal{ReadRemoveObject(tag).depth}); break;
        case Code(TagCode::kFrameLabel): {
          const FrameLabelRecord label = ReadFrameLabel(tag);
          std::string name(label.name.begin(), label.name.end());
          script.labels.emplace(name, shown);
          if (!frame.label) frame.label = std::move(name);
          break;
        }
        case Code(TagCode::kSetBackgroundColor):
          if (!sprite) frame.background = ReadSetBackgroundColour(tag);
          break;
        case Code(TagCode::kDoAction):
          if (sprite) {
            std::vector<TimelineAction> actions = ReadDoAction(tag);
            // What follows a list that ends in a script may depend on it:
            // the frame's later lists are not obeyed either.
            const bool ends_in_script =
                !frame.actions.empty() && frame.actions.back().kind == TimelineAction::Kind::kOther;
            if (!ends_in_script) frame.actions.insert(frame.actions.end(), actions.begin(), actions.end());
          }
          break;
        default: break;
      }
    } catch (const ProblemError&) {
      notes.Add(TimelineNoteKind::kTagUnreadable, tag.code, 0, tag.code, tag.offset);
    }
  }
  // Tags after the last ShowFrame are never shown; a timeline with no
  // ShowFrame at all shows what its tags place.
  if (script.frames.empty()) script.frames.push_back(std::move(frame));
  return script;
}

struct Clip;

// An object on a timeline, with its own timeline when it is a sprite.
struct Instance {
  DisplayObject object;  // `sprite` and `sprite_frame` are set in snapshots
  std::unique_ptr<Clip> clip;
};

// A timeline as it plays.
struct Clip {
  std::shared_ptr<const Script> script;
  std::uint16_t id = 0;  // the sprite's, 0 for the main timeline
  int nesting = 0;       // sprites around it
  bool obeys = false;    // its actions
  std::uint32_t frame = 0;
  bool playing = true;
  std::map<std::uint16_t, Instance> objects;
  bool changed = true;  // its objects, since its last snapshot
  std::shared_ptr<const DisplayList> snapshot;
};

class Player {
 public:
  Player(SpriteSource& sprites, const Limits& limits, Notes& notes)
      : sprites_(sprites), limits_(limits), notes_(notes) {}

  // The main timeline's next frame (the first when it has none yet).
  void AdvanceMain(Clip& main, bool first) {
    if (first) return Step(main, 0);
    AdvanceChildren(main);
    Step(main, main.frame + 1);
  }

  // The timeline's list, made anew only when its objects or its sprites'
  // lists changed: each sprite's is made first (and kept in its clip).
  const std::shared_ptr<const DisplayList>& Snapshot(Clip& clip) {
    bool same = !clip.changed && clip.snapshot != nullptr;
    std::size_t i = 0;
    for (auto& [depth, instance] : clip.objects) {
      if (instance.clip) {
        const std::shared_ptr<const DisplayList>& list = Snapshot(*instance.clip);
        if (same) {
          const DisplayObject& was = clip.snapshot->objects[i];
          same = was.sprite == list && was.sprite_frame == instance.clip->frame;
        }
      }
      ++i;
    }
    if (same) return clip.snapshot;
    auto list = std::make_shared<DisplayList>();
    list->objects.reserve(clip.objects.size());
    for (auto& [depth, instance] : clip.objects) {
      DisplayObject object = instance.object;
      if (instance.clip) {
        object.sprite = instance.clip->snapshot;
        object.sprite_frame = instance.clip->frame;
      }
      list_bytes_ += sizeof(DisplayObject) + object.filters.size() * sizeof(Filter) +
                     (object.name ? object.name->size() : 0);
      list->objects.push_back(std::move(object));
    }
    list_bytes_ += sizeof(DisplayList);
    clip.snapshot = std::move(list);
    clip.changed = false;
    return clip.snapshot;
  }

  std::uint64_t list_bytes() const { return list_bytes_; }

  void Release(Clip& clip) {
    for (auto& [depth, instance] : clip.objects) Destroy(instance);
    clip.objects.clear();
  }

 private:
  // One frame of a parent: the sprites on `clip` advance first, then the
  // timeline itself, when it plays, and obeys its new frame's actions.
  void Advance(Clip& clip) {
    AdvanceChildren(clip);
    const std::uint32_t count = static_cast<std::uint32_t>(clip.script->frames.size());
    if (!clip.playing || count <= 1) return;
    if (clip.frame + 1 >= count)
      Rebuild(clip, 0);
    else
      Step(clip, clip.frame + 1);
    RunActions(clip);
  }

  void AdvanceChildren(Clip& clip) {
    for (auto& [depth, instance] : clip.objects)
      if (instance.clip) Advance(*instance.clip);
  }

  void Step(Clip& clip, std::uint32_t frame) {
    CheckProcessorTime();
    clip.frame = frame;
    for (const Command& command : clip.script->frames[frame].commands) Apply(clip, command);
  }

  void Goto(Clip& clip, std::uint32_t target) {
    const std::uint32_t last = static_cast<std::uint32_t>(clip.script->frames.size()) - 1;
    if (target > last) target = last;
    if (target == clip.frame) return;
    if (target > clip.frame) {
      while (clip.frame < target) Step(clip, clip.frame + 1);
      return;
    }
    Rebuild(clip, target);
  }

  // The list as frames 1 to `target` build it, from nothing: what stands
  // again at a depth as the character it was keeps its own state (a
  // sprite's frame), as players keep that object.
  void Rebuild(Clip& clip, std::uint32_t target) {
    std::map<std::uint16_t, Instance> old = std::move(clip.objects);
    clip.objects.clear();
    clip.changed = true;
    // The objects stand again, or go, as the frames say: they are counted
    // again as they are placed (what their sprites hold stays counted).
    objects_ -= old.size();
    std::map<std::uint16_t, Instance>* outer = std::exchange(reusable_, &old);
    for (std::uint32_t f = 0; f <= target; ++f) Step(clip, f);
    reusable_ = outer;
    for (auto& [depth, instance] : old)
      if (instance.clip) Release(*instance.clip);
  }

  void RunActions(Clip& clip) {
    if (!clip.obeys) return;
    using Kind = TimelineAction::Kind;
    for (int jumps = 0;; ++jumps) {
      const std::uint32_t entered = clip.frame;
      const std::vector<TimelineAction>& actions = clip.script->frames[entered].actions;
      bool jumped = false;
      const std::uint32_t last = static_cast<std::uint32_t>(clip.script->frames.size()) - 1;
      for (const TimelineAction& action : actions) {
        const std::uint32_t before = clip.frame;
        switch (action.kind) {
          case Kind::kStop: clip.playing = false; break;
          case Kind::kPlay: clip.playing = true; break;
          case Kind::kNextFrame:
            if (clip.frame < last) Goto(clip, clip.frame + 1);
            clip.playing = false;
            break;
          case Kind::kPreviousFrame:
            if (clip.frame > 0) Goto(clip, clip.frame - 1);
            clip.playing = false;
            break;
          case Kind::kGotoFrame:
            Goto(clip, action.frame);
            clip.playing = false;
            break;
          case Kind::kGotoLabel: {
            const auto at = clip.script->labels.find(action.label);
            // A label the timeline lacks is no jump, as players ignore it.
            if (at != clip.script->labels.end()) {
              Goto(clip, at->second);
              clip.playing = false;
            }
            break;
          }
          case Kind::kOther: break;
        }
        if (clip.frame != before) jumped = true;
      }
      if (!jumped || clip.frame == entered) return;
      if (jumps + 1 >= limits_.frame_jumps) {
        notes_.Add(TimelineNoteKind::kTooManyJumps, clip.id, static_cast<std::uint64_t>(limits_.frame_jumps));
        return;
      }
    }
  }

  void Apply(Clip& clip, const Command& command) {
    if (const auto* removal = std::get_if<Removal>(&command)) {
      const auto at = clip.objects.find(removal->depth);
      if (at == clip.objects.end()) return;
      Destroy(at->second);
      clip.objects.erase(at);
      clip.changed = true;
      return;
    }
    const Placement& p = std::get<Placement>(command);
    if (p.clip_depth && *p.clip_depth < p.depth)
      notes_.Add(TimelineNoteKind::kClipDepthBelowDepth, p.depth, *p.clip_depth, p.code, p.offset);
    auto at = clip.objects.find(p.depth);
    if (p.move && at != clip.objects.end()) {
      Instance& instance = at->second;
      // A move with a character replaces what stands there, keeping what
      // the move does not say.
      if (p.character && *p.character != instance.object.character) {
        if (instance.clip) Release(*instance.clip);
        instance.clip.reset();
        instance.object.character = *p.character;
        MakeSprite(clip, instance);
      }
      Modify(instance.object, p);
      clip.changed = true;
      return;
    }
    // A new object, in place of whatever stood at its depth; a move to an
    // empty depth places its character there, when it names one.
    if (!p.character) return;
    if (at != clip.objects.end()) {
      Destroy(at->second);
      clip.objects.erase(at);
      clip.changed = true;
    }
    if (objects_ >= limits_.frame_objects) {
      notes_.Add(TimelineNoteKind::kTooManyObjects, 0, limits_.frame_objects, p.code, p.offset);
      return;
    }
    Instance instance;
    instance.object.depth = p.depth;
    instance.object.character = *p.character;
    Modify(instance.object, p);
    ++objects_;
    // What stood here before a rebuild, as the same character: the same
    // object.
    if (reusable_ != nullptr) {
      const auto was = reusable_->find(p.depth);
      if (was != reusable_->end() && was->second.object.character == *p.character) {
        instance.clip = std::move(was->second.clip);
        reusable_->erase(was);
      }
    }
    Instance& placed = clip.objects.insert_or_assign(p.depth, std::move(instance)).first->second;
    if (!placed.clip) MakeSprite(clip, placed);
    clip.changed = true;
  }

  static void Modify(DisplayObject& o, const Placement& p) {
    if (p.matrix) o.matrix = *p.matrix;
    if (p.colour_transform) o.colour_transform = *p.colour_transform;
    if (p.ratio) o.ratio = *p.ratio;
    if (p.name) o.name = p.name;
    if (p.clip_depth) o.clip_depth = p.clip_depth;
    if (p.filters) o.filters = *p.filters;
    if (p.blend_mode) o.blend_mode = *p.blend_mode;
    if (p.cache_as_bitmap) o.cache_as_bitmap = *p.cache_as_bitmap;
    if (p.visible) o.visible = *p.visible;
    if (p.background) o.background = p.background;
  }

  // The sprite's own timeline, at its first frame, when the character is a
  // sprite and may nest this deep.
  void MakeSprite(const Clip& parent, Instance& instance) {
    const std::shared_ptr<const Script> script = ScriptOf(instance.object.character);
    if (!script) return;
    if (parent.nesting + 1 > limits_.sprite_nesting) {
      notes_.Add(TimelineNoteKind::kSpritesTooDeep, instance.object.character,
                 static_cast<std::uint64_t>(limits_.sprite_nesting));
      return;
    }
    auto clip = std::make_unique<Clip>();
    clip->script = script;
    clip->id = instance.object.character;
    clip->nesting = parent.nesting + 1;
    clip->obeys = true;
    // Not what a rebuild of the parent keeps: a fresh sprite builds its own.
    std::map<std::uint16_t, Instance>* outer = std::exchange(reusable_, nullptr);
    Step(*clip, 0);
    RunActions(*clip);
    reusable_ = outer;
    instance.clip = std::move(clip);
  }

  // An object gone, with everything its sprite placed.
  void Destroy(Instance& instance) {
    if (instance.clip) Release(*instance.clip);
    instance.clip.reset();
    --objects_;
  }

  std::shared_ptr<const Script> ScriptOf(std::uint16_t id) {
    const auto known = scripts_.find(id);
    if (known != scripts_.end()) return known->second;
    std::shared_ptr<const Script> script;
    if (const std::optional<SpriteTags> sprite = sprites_.Sprite(id)) {
      std::vector<Tag> tags;
      TagIterator it(sprite->tags, 0, sprite->offset);
      while (true) {
        const TagStep step = it.Next();
        if (step.kind == TagStep::Kind::kTag) {
          tags.push_back(step.tag);
          continue;
        }
        // Players take a sprite whose last tag ends right at its end as
        // whole, End tag or not.
        if (step.kind != TagStep::Kind::kEnd && !(step.kind == TagStep::Kind::kBrokenOff && it.AtStreamEnd()))
          notes_.Add(TimelineNoteKind::kSpriteBrokenOff, id, 0, step.tag.code, step.tag.offset);
        break;
      }
      script = std::make_shared<const Script>(ReadScript(tags, /*sprite=*/true, notes_));
    }
    scripts_.emplace(id, script);
    return script;
  }

  SpriteSource& sprites_;
  const Limits& limits_;
  Notes& notes_;
  std::map<std::uint16_t, std::shared_ptr<const Script>> scripts_;
  std::map<std::uint16_t, Instance>* reusable_ = nullptr;  // while a timeline is rebuilt
  std::uint64_t objects_ = 0;                              // of every timeline at once
  std::uint64_t list_bytes_ = 0;
};

}  // namespace

std::uint64_t PlayingCost(std::uint64_t main_tags, std::uint64_t sprite_bytes) {
  // A command, and an object's state for each (a display list's worth).
  constexpr std::uint64_t kPerCommand = sizeof(Command) + sizeof(Instance);
  constexpr std::uint64_t kLeastPlacementBytes = 5;  // a tag header and PlaceObject2's flags and depth
  return (main_tags + sprite_bytes / kLeastPlacementBytes) * kPerCommand;
}

std::uint32_t TimelineFrameCount(std::span<const Tag> tags) {
  std::uint32_t shown = 0;
  for (const Tag& tag : tags)
    if (tag.code == Code(TagCode::kShowFrame)) ++shown;
  return shown == 0 ? 1 : shown;
}

Timeline PlayTimeline(std::span<const Tag> tags, SpriteSource& sprites, const Limits& limits,
                      std::uint32_t most_frames) {
  Notes notes;
  Timeline timeline;
  Clip main;
  main.script = std::make_shared<const Script>(ReadScript(tags, /*sprite=*/false, notes));
  Player player(sprites, limits, notes);
  const std::size_t count = std::min<std::size_t>(main.script->frames.size(), most_frames);
  timeline.frames.reserve(count);
  std::optional<std::string> label;
  Colour background{255, 255, 255, 255};
  for (std::size_t f = 0; f < count; ++f) {
    player.AdvanceMain(main, f == 0);
    const Frame& frame = main.script->frames[f];
    if (frame.label) label = frame.label;
    if (frame.background) background = *frame.background;
    TimelineFrame shown;
    shown.number = static_cast<std::uint32_t>(f + 1);
    shown.list = player.Snapshot(main);
    shown.label = label;
    shown.background = background;
    timeline.frames.push_back(std::move(shown));
  }
  player.Release(main);
  timeline.notes = notes.Take();
  timeline.list_bytes = player.list_bytes();
  return timeline;
}

}  // namespace quarrimo
