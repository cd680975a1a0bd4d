/*
 * Decides whether a frame needs drawing by flattening its inputs into one run of bytes and
 * comparing that with the previous frame's run. changed() fills next_ in a fixed order, compares
 * it with shown_ and swaps the two, so each call replaces the kept picture. known_ says whether
 * shown_ may be used for the comparison at all, and forget() clears it.
 */
#include "frontend/ShownPicture.h"

#include "frontend/Renderer.h"

#include <imgui.h>

#include <cstring>
#include <string>

namespace frontend {

void ShownPicture::add(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  next_.insert(next_.end(), bytes, bytes + size);
}

bool ShownPicture::changed(const DrawList& list, const Camera3D& camera, int width, int height,
                           const std::vector<s3d::DebugLine>& lines, const ImDrawData* ui) {
  next_.clear();
  const auto addText = [this](const std::string& text) {
    // The length goes first so that neighbouring texts cannot run together: "ab" then "c" gives
    // other bytes than "a" then "bc".
    addValue(text.size());
    add(text.data(), text.size());
  };
  addValue(width);
  addValue(height);
  addValue(camera.view);
  addValue(camera.projection);
  addValue(list.hasLight);
  addValue(list.toLight);
  addValue(list.shadowCentre);
  addValue(list.shadowReach);
  addValue(list.items.size());
  for (const DrawItem& item : list.items) {
    // A key names one shape for the whole run, so the key stands for the
    // mesh's vertices.
    addText(item.mesh);
    addValue(item.model);
    addValue(item.tint);
    addValue(item.castShadows);
    addValue(item.glow);
  }
  addValue(list.labels.size());
  for (const WorldLabel& label : list.labels) {
    addValue(label.position);
    addText(label.text);
    addValue(label.fontSize);
    addValue(label.color);
  }
  addValue(lines.size());
  for (const s3d::DebugLine& line : lines) {
    addValue(line.from);
    addValue(line.to);
    addValue(line.color);
  }
  // A null ui adds no bytes, while one without command lists still adds its count and sizes, so
  // the two cases compare as different.
  if (ui) {
    addValue(ui->CmdListsCount);
    addValue(ui->DisplayPos);
    addValue(ui->DisplaySize);
    addValue(ui->FramebufferScale);
    for (int i = 0; i < ui->CmdListsCount; ++i) {
      const ImDrawList& draw = *ui->CmdLists[i];
      addValue(draw.VtxBuffer.Size);
      add(draw.VtxBuffer.Data, static_cast<std::size_t>(draw.VtxBuffer.Size) * sizeof(ImDrawVert));
      addValue(draw.IdxBuffer.Size);
      add(draw.IdxBuffer.Data, static_cast<std::size_t>(draw.IdxBuffer.Size) * sizeof(ImDrawIdx));
      addValue(draw.CmdBuffer.Size);
      for (const ImDrawCmd& cmd : draw.CmdBuffer) {
        addValue(cmd.ClipRect);
        addValue(cmd.TextureId);
        addValue(cmd.VtxOffset);
        addValue(cmd.IdxOffset);
        addValue(cmd.ElemCount);
        // A callback draws something of its own: never the same picture.
        if (cmd.UserCallback) known_ = false;
      }
    }
  }
  const bool same = known_ && next_ == shown_;
  // Swapping keeps this frame's bytes without a copy and leaves the old buffer's capacity for the
  // next call to refill.
  shown_.swap(next_);
  known_ = true;
  return !same;
}

void ShownPicture::forget() { known_ = false; }

}  // namespace frontend
