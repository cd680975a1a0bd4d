#include "frontend/Renderer.h"

#include "frontend/DrawOrder.h"
#include "frontend/FlatFaces.h"
#include "frontend/Image.h"
#include "frontend/ViewVolume.h"
#include "platform/log/Log.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <optional>
#include <sstream>

using s3d::Mat4;
using s3d::Vec2;
using s3d::Vec3;
using s3d::Vec4;

namespace frontend {
namespace {

// Shadow-map texels per unit of the light's box: a box's width on the board
// is about 55 pixels at the overview, so a texel is about a pixel there.
constexpr float kShadowTexelsPerUnit = 56;
constexpr int kShadowMinSize = 128;
constexpr int kShadowMaxSize = 1024;
// How far towards the sun the light's box reaches above what it was fitted
// to, so that a die thrown high still casts its shadow.
constexpr float kShadowReach = 20;

const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat4 uShadowMatrix;
uniform mat3 uNormalMatrix;
uniform float uGlow;
uniform vec3 uToLight;
uniform vec3 uSun;
uniform vec3 uSky;
uniform vec3 uGround;
#ifdef FLAT
// A face with one normal is lit alike at every pixel: its light is worked
// out here, once a corner, and only the shadow (and the picture) is looked
// up per pixel. The colour goes in here too: the light being the same all
// over a face, colour times light interpolates as the two apart did, in
// fewer values for the rasteriser to carry to every pixel.
uniform vec4 uTint;
out vec3 vLit;  // the colour in the ambient light (and in the sun's, where no shadow can fall)
#ifndef UNSHADOWED
out vec3 vSunlit;  // the colour in the sun's light, which a shadow takes away
#endif
out float vAlpha;
#else
out vec3 vNormal;
out vec4 vColor;
#endif
out vec2 vUv;
out vec3 vShadow;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vec3 normal = normalize(uNormalMatrix * aNormal);
#ifdef FLAT
  // The glow's share of the colour is drawn unlit: folded in here, the
  // pixel needs only base * (ambient + sunlight * shadow).
  float diffuse = max(dot(normal, uToLight), 0.0);
  vec3 ambient = mix(mix(uGround, uSky, normal.y * 0.5 + 0.5), vec3(1.0), uGlow);
  vec3 sunlight = uSun * diffuse * (1.0 - uGlow);
  vec4 base = aColor * uTint;
#ifdef UNSHADOWED
  vLit = base.rgb * (ambient + sunlight);
#else
  vLit = base.rgb * ambient;
  vSunlit = base.rgb * sunlight;
#endif
  vAlpha = base.a;
#else
  vNormal = normal;
  vColor = aColor;
#endif
  vUv = aUv;
  // Pushed a little along the normal before the look-up: no acne, and no
  // gap between an object and its shadow. The sun's box is an orthographic
  // projection, so the map's coordinates (and the comparison's small bias)
  // are linear in the position and interpolate as they are.
  vShadow = (uShadowMatrix * (world + vec4(normal * 0.02, 0.0))).xyz;
  gl_Position = uViewProjection * world;
}
)";

const char* kLitFragment = R"(#version 330 core
#ifdef FLAT
in vec3 vLit;
#ifndef UNSHADOWED
in vec3 vSunlit;
#endif
in float vAlpha;
#else
in vec3 vNormal;
in vec4 vColor;
#endif
in vec2 vUv;
in vec3 vShadow;
uniform vec4 uTint;
uniform float uGlow;
uniform sampler2D uPicture;
uniform sampler2DShadow uShadow;
uniform vec3 uShadowLimit;
uniform vec3 uToLight;
uniform vec3 uSun;
uniform vec3 uSky;
uniform vec3 uGround;
out vec4 outColor;
float lit() {
#ifdef UNSHADOWED
  return 1.0;
#else
  // Outside the fitted corner of the map, or beyond its far end: no shadow.
  if (vShadow.x < 0.0 || vShadow.y < 0.0 || vShadow.x > uShadowLimit.x || vShadow.y > uShadowLimit.y ||
      vShadow.z > uShadowLimit.z) return 1.0;
  // One hardware-filtered 2x2 comparison, on a map with about a texel to a
  // pixel of the overview: soft edges for one look-up (the shadow look-ups
  // are most of a frame's cost on a CPU rasteriser).
  return texture(uShadow, vShadow);
#endif
}
void main() {
#ifdef FLAT
  vec4 picture = vec4(1.0);
#ifdef TEXTURED
  if (vUv.x >= 0.0) picture = texture(uPicture, vUv);
#endif
#ifdef UNSHADOWED
  vec3 colour = picture.rgb * vLit;
#else
  vec3 colour = picture.rgb * (vLit + vSunlit * lit());
#endif
  outColor = vec4(min(colour, vec3(1.0)), vAlpha * picture.a);
#else
  vec4 base = vColor * uTint;
#ifdef TEXTURED
  if (vUv.x >= 0.0) base *= texture(uPicture, vUv);
#endif
  vec3 n = normalize(vNormal);
  float diffuse = max(dot(n, uToLight), 0.0);
  vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
  // Faces turned from the sun need no shadow look-up.
  vec3 colour = base.rgb * (ambient + (diffuse > 0.0 ? uSun * diffuse * lit() : vec3(0.0)));
  colour = mix(colour, base.rgb, uGlow);
  outColor = vec4(min(colour, vec3(1.0)), base.a);
#endif
}
)";

const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uLight;
void main() { gl_Position = uLight * uModel * vec4(aPosition, 1.0); }
)";

const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

const char* kSkyVertex = R"(#version 330 core
out float vHeight;
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
  vHeight = p.y * 0.5 + 0.5;
  gl_Position = vec4(p, 0.9999, 1.0);
}
)";

const char* kSkyFragment = R"(#version 330 core
in float vHeight;
uniform vec3 uTop;
uniform vec3 uHorizon;
out vec4 outColor;
void main() { outColor = vec4(mix(uHorizon, uTop, clamp(vHeight, 0.0, 1.0)), 1.0); }
)";

const char* kLineVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main() { vColor = aColor; gl_Position = uViewProjection * vec4(aPosition, 1.0); }
)";

const char* kLineFragment = R"(#version 330 core
in vec4 vColor;
out vec4 outColor;
void main() { outColor = vColor; }
)";

GLuint compile(GLenum type, const char* source, const char* name) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    // The log names the line; print the source with numbers beside it.
    std::ostringstream numbered;
    std::istringstream in(source);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) numbered << n << ": " << line << "\n";
    s3d::log::error("renderer: the {} shader does not compile:\n{}\n{}", name, log, numbered.str());
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// The source with a line of definitions put in after its #version line.
std::string withDefines(const char* source, const std::string& defines) {
  std::string text(source);
  const std::size_t eol = text.find('\n');
  text.insert(eol == std::string::npos ? text.size() : eol + 1, defines);
  return text;
}

GLuint link(const char* vertex, const char* fragment, const char* name) {
  const GLuint vs = compile(GL_VERTEX_SHADER, vertex, name);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, name);
  if (!vs || !fs) return 0;
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    s3d::log::error("renderer: the {} shaders do not link: {}", name, log);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  bool textured = false;
  std::string texture;  // the key of the picture on its textured parts
  bool opaque = true;  // every vertex colour fully opaque
  bool flat = false;  // every triangle's corners share one normal
  Bounds bounds;  // of its vertices, in its own space
};

GpuMesh upload(const Mesh& mesh) {
  GpuMesh g;
  g.count = static_cast<GLsizei>(mesh.indices.size());
  g.textured = mesh.texture != nullptr;
  if (mesh.texture) g.texture = mesh.texture->key;
  g.bounds = mesh.bounds();
  g.opaque = std::all_of(mesh.vertices.begin(), mesh.vertices.end(), [](const Vertex& v) { return v.color.w >= 1.0f; });
  g.flat = hasFlatFaces(mesh);
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Vertex)), mesh.vertices.data(),
               GL_STATIC_DRAW);
  glGenBuffers(1, &g.ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
  glBindVertexArray(0);
  return g;
}

void release(GpuMesh& g) {
  glDeleteBuffers(1, &g.vbo);
  glDeleteBuffers(1, &g.ibo);
  glDeleteVertexArrays(1, &g.vao);
  g = {};
}

Vec3 rgb(std::uint32_t hex) { return Vec3(hexColor(hex)); }

// The box around the casters whose shadow may fall into view: each one's
// sphere drawn out away from the sun down to the lowest receiver, tested
// against the view. None when nothing casts into it.
std::optional<Bounds> castersIntoView(const DrawList& list, const std::vector<const GpuMesh*>& gpu,
                                      const std::vector<Sphere>& spheres, const ViewVolume& view, const Vec3& toLight,
                                      const Bounds& receivers) {
  std::optional<Bounds> box;
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    if (!list.items[i].castShadows || !gpu[i]) continue;
    const Sphere& s = spheres[i];
    // A sun near the horizon throws shadows across the whole scene.
    const float reach = toLight.y > 0.05f ? std::max(0.0f, s.centre.y + s.radius - receivers.min.y) / toLight.y
                                          : glm::length(receivers.size());
    if (!view.mayContain({s.centre - toLight * (reach * 0.5f), s.radius + reach * 0.5f})) continue;
    const Bounds& b = gpu[i]->bounds;
    for (int c = 0; c < 8; ++c) {
      const Vec3 corner((c & 1) ? b.max.x : b.min.x, (c & 2) ? b.max.y : b.min.y, (c & 4) ? b.max.z : b.min.z);
      const Vec3 p = Vec3(list.items[i].model * Vec4(corner, 1));
      if (!box) box = Bounds{p, p};
      box->min = glm::min(box->min, p);
      box->max = glm::max(box->max, p);
    }
  }
  return box;
}

}  // namespace

// A lit program and the places of its per-item uniforms.
struct LitProgram {
  GLuint id = 0;
  bool failed = false;  // its link failed (and said so once): what needs it is not drawn
  GLint model = -1, normalMatrix = -1, tint = -1, glow = -1;
  std::size_t frame = 0;  // the frame whose uniforms it holds
};

struct Renderer::Impl {
  // Two builds of the lit shader: with the board's picture and without it.
  // A software rasteriser runs both sides of a branch for every pixel, so a
  // texture look-up skipped by a condition still costs; the meshes with no
  // picture use the build that has none.
  // And two more that make no shadow look-up, for what receives none or
  // lies wholly outside the light's box (where no shadow can fall): on a CPU
  // rasteriser that look-up is much of each pixel's cost, and a large
  // surface has many.
  // A third choice halves them again: a mesh of flat faces is lit once a
  // corner (exactly as per pixel, its normal being the same all over a
  // face), which leaves a CPU rasteriser a fraction of the work on the big
  // flat surfaces: the board, the table, the rim.
  enum LitFeature : unsigned { kTextured = 1, kShadowed = 2, kFlat = 4 };
  // Each is linked when first needed: a scene uses a few of them, and each
  // costs its start-up time and the compiler's memory.
  std::array<LitProgram, 8> lit{};
  std::size_t frames = 0;
  RenderCounters counters;

  LitProgram* litProgram(unsigned features) {
    LitProgram& p = lit[features];
    if (p.id || p.failed) return p.id ? &p : nullptr;
    std::string defines, name = "lit";
    if (features & kTextured) defines += "#define TEXTURED 1\n", name += " textured";
    if (!(features & kShadowed)) defines += "#define UNSHADOWED 1\n", name += " unshadowed";
    if (features & kFlat) defines += "#define FLAT 1\n", name += " flat";
    const std::string vertex = withDefines(kLitVertex, defines), fragment = withDefines(kLitFragment, defines);
    p.id = link(vertex.c_str(), fragment.c_str(), name.c_str());
    ++counters.programsLinked;
    if (!p.id) {
      p.failed = true;
      return nullptr;
    }
    p.model = loc(p.id, "uModel");
    p.normalMatrix = loc(p.id, "uNormalMatrix");
    p.tint = loc(p.id, "uTint");
    p.glow = loc(p.id, "uGlow");
    return &p;
  }
  GLuint depth = 0, sky = 0, lines = 0;
  GLuint emptyVao = 0;
  // The shadow map, and a second one with only the casters that stood
  // still: a frame in which a few things move starts from a copy of it and
  // draws just those.
  struct DepthTarget {
    GLuint fbo = 0, texture = 0;
  };
  DepthTarget shadow, still;
  int shadowWidth = 0, shadowHeight = 0;
  GLuint lineVao = 0, lineVbo = 0;
  std::map<std::string, GpuMesh> meshes;
  // What the shadow map holds: the light and every caster drawn into it.
  // A frame where none of them moved reuses it.
  struct Caster {
    const GpuMesh* mesh;
    Mat4 model;
    bool operator==(const Caster&) const = default;
  };
  std::vector<Caster> shadowCasters, nextCasters;
  Mat4 shadowLight{0};
  bool shadowValid = false;
  std::size_t shadowPasses = 0;
  // The still map: for each caster of the frame it was made in, whether it
  // is in it (a caster that moved in that frame is not).
  std::vector<Caster> stillCasters;
  std::vector<bool> inStill;
  Mat4 stillLight{0};
  bool stillValid = false;
  std::size_t stillPasses = 0;
  // The light's box, kept while everything drawn stays inside it, so that
  // the still map outlives a die's flight; in light view space.
  Mat4 lightView{1};
  Vec3 boxMin{0}, boxMax{0};
  bool boxValid = false;
  Vec3 boxToLight{0};

  bool makeDepthTarget(DepthTarget& target, int width, int height) {
    if (!target.texture) glGenTextures(1, &target.texture);
    glBindTexture(GL_TEXTURE_2D, target.texture);
    // 16 bits a texel: the comparison's bias is a hundred steps of it, and
    // the maps take half the memory (and half the copying) of 24 in 32.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    if (!target.fbo) glGenFramebuffers(1, &target.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, target.texture, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete;
  }
  void releaseDepthTarget(DepthTarget& target) {
    glDeleteFramebuffers(1, &target.fbo);
    glDeleteTextures(1, &target.texture);
    target = {};
  }

  // The light's view and box around the casters, seen from the sun, deep
  // enough to reach every receiver behind them: kept while both fit in it
  // and the casters fill most of it, fitted afresh (and the maps sized to
  // it) otherwise. Answers the light's matrix.
  Mat4 fitLight(const Vec3& toLight, const Bounds& bounds, const Bounds& receivers) {
    const auto extentOf = [](const Bounds& bounds, const Mat4& view, Vec3& lo, Vec3& hi) {
      lo = hi = Vec3(view * Vec4(bounds.min, 1));
      for (int i = 1; i < 8; ++i) {
        const Vec3 corner((i & 1) ? bounds.max.x : bounds.min.x, (i & 2) ? bounds.max.y : bounds.min.y,
                          (i & 4) ? bounds.max.z : bounds.min.z);
        const Vec3 p = Vec3(view * Vec4(corner, 1));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
      }
    };
    const auto area = [](const Vec3& lo, const Vec3& hi) { return (hi.x - lo.x) * (hi.y - lo.y); };
    // The casters' extent across the light, and the depth of both along it.
    const auto extentIn = [&](const Mat4& view, Vec3& lo, Vec3& hi) {
      extentOf(bounds, view, lo, hi);
      Vec3 deepLo(0), deepHi(0);
      extentOf(receivers, view, deepLo, deepHi);
      lo.z = std::min(lo.z, deepLo.z);
      hi.z = std::max(hi.z, deepHi.z);
    };
    Vec3 lo(0), hi(0);
    bool keep = boxValid && boxToLight == toLight;
    if (keep) {
      extentIn(lightView, lo, hi);
      keep = lo.x >= boxMin.x && lo.y >= boxMin.y && hi.x <= boxMax.x && hi.y <= boxMax.y && lo.z >= boxMin.z &&
             hi.z <= boxMax.z && area(lo, hi) >= 0.6f * area(boxMin, boxMax);
    }
    if (!keep) {
      // The map's up: the world's +z, unless the sun stands along it.
      const Vec3 up = std::abs(toLight.z) < 0.95f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
      const float radius = std::max(glm::length(bounds.size()) * 0.5f, 0.5f);
      lightView = glm::lookAt(bounds.center() + toLight * (radius * 2), bounds.center(), up);
      extentIn(lightView, lo, hi);
      // A little room around, and the reach towards the sun.
      const float margin = 0.25f;
      boxMin = lo - Vec3(margin, margin, margin);
      boxMax = hi + Vec3(margin, margin, kShadowReach);
      boxToLight = toLight;
      boxValid = true;
      const auto texels = [](float units) {
        const int n = static_cast<int>(std::ceil(units * kShadowTexelsPerUnit / 32.0f)) * 32;
        return std::clamp(n, kShadowMinSize, kShadowMaxSize);
      };
      const int width = texels(boxMax.x - boxMin.x), height = texels(boxMax.y - boxMin.y);
      if (width != shadowWidth || height != shadowHeight) {
        // The maps are made once at their largest and the fitted map uses
        // their corner: a software GL keeps the memory of a map it frees,
        // so maps made afresh at each new size would each add to it.
        if (!shadow.texture &&
            (!makeDepthTarget(shadow, kShadowMaxSize, kShadowMaxSize) ||
             !makeDepthTarget(still, kShadowMaxSize, kShadowMaxSize))) {
          s3d::log::error("renderer: the shadow map's framebuffer is incomplete");
        }
        shadowWidth = width;
        shadowHeight = height;
        shadowValid = stillValid = false;
      }
    }
    // View space looks along -z: the near plane is the box's top.
    const Mat4 projection = glm::ortho(boxMin.x, boxMax.x, boxMin.y, boxMax.y, -boxMax.z, -boxMin.z);
    return projection * lightView;
  }

  void drawCasters(GLuint program, const Mat4& light, const std::vector<Caster>& casters, const std::vector<bool>* only,
                   bool wanted) {
    glUseProgram(program);
    glUniformMatrix4fv(loc(program, "uLight"), 1, GL_FALSE, glm::value_ptr(light));
    const GLint depthModel = loc(program, "uModel");
    for (std::size_t i = 0; i < casters.size(); ++i) {
      if (only && (*only)[i] != wanted) continue;
      glUniformMatrix4fv(depthModel, 1, GL_FALSE, glm::value_ptr(casters[i].model));
      glBindVertexArray(casters[i].mesh->vao);
      glDrawElements(GL_TRIANGLES, casters[i].mesh->count, GL_UNSIGNED_INT, nullptr);
    }
  }
  void beginDepth(const DepthTarget& target) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glViewport(0, 0, shadowWidth, shadowHeight);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // The constant part counts steps of the map's depth: a 16-bit step is
    // 256 of 24 bits, and the offset stays the size it was on those.
    glPolygonOffset(2.0f, 4.0f / 256);
    glDisable(GL_CULL_FACE);
  }

  // The shadow map for this frame's casters. Unchanged casters keep it as
  // it is; when some moved, the still map (every caster that did not move,
  // made again only when one of those moves) is copied into it and the
  // others are drawn over the copy.
  void updateShadow(const Mat4& light) {
    if (shadowValid && shadowLight == light && shadowCasters == nextCasters) return;
    // Which casters moved since the last frame (all of them stand still
    // when the list itself changed: a load, an object shown or hidden).
    std::vector<bool> moved(nextCasters.size(), false);
    if (shadowValid && shadowLight == light && shadowCasters.size() == nextCasters.size()) {
      for (std::size_t i = 0; i < nextCasters.size(); ++i) moved[i] = !(shadowCasters[i] == nextCasters[i]);
    }
    // The still map holds while what is in it stands where it was drawn. A
    // caster left out of it may pause: a die in flight misses a physics
    // step every few frames, and making the map again for that pause (and
    // again when it flies on) cost two slow frames in every six.
    bool stillHolds = stillValid && stillLight == light && stillCasters.size() == nextCasters.size();
    for (std::size_t i = 0; stillHolds && i < nextCasters.size(); ++i) {
      stillHolds = !inStill[i] || stillCasters[i] == nextCasters[i];
    }
    const bool anyMoved = std::find(moved.begin(), moved.end(), true) != moved.end();
    if (!anyMoved) {
      // A new list or a new light: the whole map, straight.
      beginDepth(shadow);
      glClear(GL_DEPTH_BUFFER_BIT);
      drawCasters(depth, light, nextCasters, nullptr, true);
      stillValid = false;
    } else {
      if (!stillHolds) {
        stillCasters = nextCasters;
        inStill.assign(moved.size(), true);
        for (std::size_t i = 0; i < moved.size(); ++i) inStill[i] = !moved[i];
        stillLight = light;
        stillValid = true;
        ++stillPasses;
        beginDepth(still);
        glClear(GL_DEPTH_BUFFER_BIT);
        drawCasters(depth, light, nextCasters, &inStill, true);
      }
      // The still casters' depths, then the others over them.
      glBindFramebuffer(GL_READ_FRAMEBUFFER, still.fbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadow.fbo);
      glBlitFramebuffer(0, 0, shadowWidth, shadowHeight, 0, 0, shadowWidth, shadowHeight, GL_DEPTH_BUFFER_BIT,
                        GL_NEAREST);
      beginDepth(shadow);
      drawCasters(depth, light, nextCasters, &inStill, false);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    std::swap(shadowCasters, nextCasters);
    shadowLight = light;
    shadowValid = true;
    ++shadowPasses;
  }

  GLint loc(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

  const GpuMesh* mesh(const MeshLibrary& library, const std::string& key) {
    auto it = meshes.find(key);
    if (it != meshes.end()) return &it->second;
    const Mesh* data = library.find(key);
    if (!data) return nullptr;
    if (data->texture) startPainting(*data->texture);
    ++counters.meshesUploaded;
    return &meshes.emplace(key, upload(*data)).first->second;
  }

  // A texture's picture and its smaller levels are painted on another
  // thread from the moment its mesh is first met (a software GL makes the
  // levels itself far more slowly, through its draw path): the shadow map
  // and the untextured meshes are drawn meanwhile. Kept by key across scene
  // loads, so the next board shows the same picture at once.
  std::map<std::string, GLuint> textures;
  std::map<std::string, std::future<std::vector<Image>>> painting;

  static std::vector<Image> paintLevels(const s3d::Texture& texture) {
    std::vector<Image> levels;
    levels.push_back(texture.paint ? texture.paint() : Image{});
    if (levels.back().width <= 0 || levels.back().height <= 0) {
      s3d::log::warn("renderer: the texture \"{}\" painted nothing; its mesh is drawn white", texture.key);
      levels.back() = Image{1, 1, {255, 255, 255, 255}};
    }
    while (levels.back().width > 1 || levels.back().height > 1) levels.push_back(halved(levels.back()));
    return levels;
  }

  void startPainting(const s3d::Texture& texture) {
    if (textures.contains(texture.key) || painting.contains(texture.key)) return;
    painting.emplace(texture.key, std::async(std::launch::async, [texture] { return paintLevels(texture); }));
  }

  // Meshes whose pictures are painted while the window opens: the mesh too
  // is built on that thread (the board's is routed first, which takes a
  // while), so the window, the context and the fonts are made meanwhile.
  struct Prepainted {
    std::string key;  // empty: the mesh has no picture
    std::vector<Image> levels;
  };
  std::vector<std::future<Prepainted>> prepainting;

  // The texture's GL name, waiting for its painting the first time.
  GLuint texture(const std::string& key) {
    if (const auto it = textures.find(key); it != textures.end()) return it->second;
    const auto pending = painting.find(key);
    if (pending == painting.end()) return 0;
    std::vector<Image> levels = pending->second.get();
    painting.erase(pending);
    return uploadTexture(key, std::move(levels));
  }

  GLuint uploadTexture(const std::string& key, std::vector<Image> levels) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The storage of every level at once, in its final form: level by level
    // the GL would guess a size, and may make it again (and copy it) when
    // the texture is first drawn, holding the picture twice meanwhile.
    const bool storage = epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_texture_storage");
    if (storage) {
      glTexStorage2D(GL_TEXTURE_2D, static_cast<GLsizei>(levels.size()), GL_RGBA8, levels[0].width, levels[0].height);
    }
    for (std::size_t level = 0; level < levels.size(); ++level) {
      const Image& image = levels[level];
      if (storage) {
        glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, image.width, image.height, GL_RGBA,
                        GL_UNSIGNED_BYTE, image.rgba.data());
      } else {
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8, image.width, image.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, image.rgba.data());
      }
      // Given back as soon as GL has its copy: the picture is not held
      // twice over while the smaller levels go up.
      std::vector<unsigned char>().swap(levels[level].rgba);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()) - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    textures.emplace(key, id);
    ++counters.texturesUploaded;
    return id;
  }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

void Renderer::prepaint(const s3d::Mesh& mesh) {
  impl_->prepainting.push_back(std::async(std::launch::async, [mesh] {
    const std::shared_ptr<const s3d::Texture>& texture = mesh.data().texture;
    return texture ? Impl::Prepainted{texture->key, Impl::paintLevels(*texture)} : Impl::Prepainted{};
  }));
}

Renderer::~Renderer() {
  if (!impl_->depth) return;
  releaseMeshes();
  for (const LitProgram& p : impl_->lit) glDeleteProgram(p.id);
  glDeleteProgram(impl_->depth);
  glDeleteProgram(impl_->sky);
  glDeleteProgram(impl_->lines);
  glDeleteVertexArrays(1, &impl_->emptyVao);
  impl_->releaseDepthTarget(impl_->shadow);
  impl_->releaseDepthTarget(impl_->still);
  for (auto& [key, id] : impl_->textures) glDeleteTextures(1, &id);
  glDeleteBuffers(1, &impl_->lineVbo);
  glDeleteVertexArrays(1, &impl_->lineVao);
}

Vec3 Renderer::lightDirection() { return glm::normalize(Vec3(-0.45f, 1.0f, 0.3f)); }

bool Renderer::init() {
  Impl& r = *impl_;
  // The fullest of the lit programs now, to learn whether this GL runs
  // them; the others when a scene first needs them.
  if (!r.litProgram(Impl::kTextured | Impl::kShadowed)) return false;
  r.depth = link(kDepthVertex, kDepthFragment, "shadow");
  r.sky = link(kSkyVertex, kSkyFragment, "sky");
  r.lines = link(kLineVertex, kLineFragment, "line");
  r.counters.programsLinked += 3;
  if (!r.depth || !r.sky || !r.lines) return false;
  glGenVertexArrays(1, &r.emptyVao);

  glGenVertexArrays(1, &r.lineVao);
  glBindVertexArray(r.lineVao);
  glGenBuffers(1, &r.lineVbo);
  glBindBuffer(GL_ARRAY_BUFFER, r.lineVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  glBindVertexArray(0);
  // The pictures painted while the window was made go up now, before any
  // scene is built: their painting's memory is given back first.
  for (std::future<Impl::Prepainted>& pending : r.prepainting) {
    Impl::Prepainted painted = pending.get();
    if (!painted.key.empty() && !r.textures.contains(painted.key)) r.uploadTexture(painted.key, std::move(painted.levels));
  }
  r.prepainting.clear();
  return true;
}

void Renderer::releaseMeshes() {
  for (auto& [key, mesh] : impl_->meshes) release(mesh);
  impl_->meshes.clear();
  // The map's casters pointed at those meshes.
  impl_->shadowCasters.clear();
  impl_->shadowValid = false;
  impl_->stillCasters.clear();
  impl_->stillValid = false;
}

std::size_t Renderer::uploadedMeshes() const { return impl_->meshes.size(); }
std::size_t Renderer::shadowPasses() const { return impl_->shadowPasses; }
RenderCounters Renderer::counters() const {
  RenderCounters c = impl_->counters;
  c.shadowPasses = impl_->shadowPasses;
  c.stillShadowPasses = impl_->stillPasses;
  return c;
}
std::size_t Renderer::stillShadowPasses() const { return impl_->stillPasses; }
int Renderer::shadowMapWidth() const { return impl_->shadowWidth; }
int Renderer::shadowMapHeight() const { return impl_->shadowHeight; }

void Renderer::draw(const DrawList& list, const MeshLibrary& library, const Camera3D& camera, int width, int height,
                    const std::vector<s3d::DebugLine>& debugLines) {
  Impl& r = *impl_;
  if (!r.depth) return;
  ++r.frames;
  // Every new mesh first, so that new pictures are painted while the rest
  // of the frame is drawn; and where each item lies.
  std::vector<const GpuMesh*> gpu(list.items.size(), nullptr);
  std::vector<Sphere> spheres(list.items.size());
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    gpu[i] = r.mesh(library, list.items[i].mesh);
    if (gpu[i]) spheres[i] = boundingSphere(gpu[i]->bounds, list.items[i].model);
  }
  const Mat4 viewProjection = camera.projection * camera.view;
  const ViewVolume view(viewProjection);

  // The light's box: around what casts a shadow into view (or where the
  // scene's sun says), seen from the sun, deep enough for everything drawn.
  const Vec3 toLight = list.hasLight ? list.toLight : lightDirection();
  const Bounds receivers = list.hasBounds ? list.sceneBounds : Bounds{Vec3(-4.5f, -1, -4.5f), Vec3(15.5f, 1, 15.5f)};
  Bounds bounds = receivers;
  if (list.hasLight && list.shadowReach > 0) {
    // A sun that names its reach covers that much around where it says.
    bounds = Bounds{list.shadowCentre - Vec3(list.shadowReach), list.shadowCentre + Vec3(list.shadowReach)};
  } else if (const std::optional<Bounds> casters = castersIntoView(list, gpu, spheres, view, toLight, receivers)) {
    bounds = *casters;
  }
  const Mat4 light = r.fitLight(toLight, bounds, receivers);
  const ViewVolume lightBox(light);

  // Pass 1: the shadow map, redrawn only when the light's box or a caster
  // moved (most frames of a game only walk a token or nothing at all). What
  // lies outside the light's box would be clipped away whole.
  r.nextCasters.clear();
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    if (list.items[i].castShadows && gpu[i] && lightBox.mayContain(spheres[i])) {
      r.nextCasters.push_back({gpu[i], list.items[i].model});
    }
  }
  r.updateShadow(light);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);

  // Pass 2: the opaque things, then the sky only where none of them is (on a
  // CPU rasteriser every covered pixel it skips is time), then the see-
  // through things over both, in the list's order.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glClearColor(0.91f, 0.96f, 0.98f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDepthFunc(GL_LESS);

  // The frame's uniforms, the same in every lit program, set in each when
  // the frame first uses it.
  // The map's coordinates from the light's clip space: into 0..1, onto the
  // corner of the map it was drawn in, and the comparison's bias.
  const Vec2 shadowScale(static_cast<float>(r.shadowWidth) / kShadowMaxSize,
                         static_cast<float>(r.shadowHeight) / kShadowMaxSize);
  constexpr float kShadowBias = 0.0015f;
  const Mat4 toMap = glm::translate(Mat4(1), Vec3(0.5f * shadowScale, 0.5f - kShadowBias)) *
                     glm::scale(Mat4(1), Vec3(0.5f * shadowScale, 0.5f));
  const Mat4 shadowMatrix = toMap * light;
  const Vec3 shadowLimit(shadowScale, 1.0f - kShadowBias);
  const auto setFrameUniforms = [&](LitProgram* p) {
    p->frame = r.frames;
    glUniformMatrix4fv(r.loc(p->id, "uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniformMatrix4fv(r.loc(p->id, "uShadowMatrix"), 1, GL_FALSE, glm::value_ptr(shadowMatrix));
    glUniform3fv(r.loc(p->id, "uShadowLimit"), 1, glm::value_ptr(shadowLimit));
    glUniform3fv(r.loc(p->id, "uToLight"), 1, glm::value_ptr(toLight));
    glUniform3fv(r.loc(p->id, "uSun"), 1, glm::value_ptr(rgb(0xFFF4E0) * 0.55f));
    glUniform3fv(r.loc(p->id, "uSky"), 1, glm::value_ptr(Vec3(0.55f, 0.57f, 0.62f)));
    glUniform3fv(r.loc(p->id, "uGround"), 1, glm::value_ptr(Vec3(0.42f, 0.38f, 0.33f)));
    glUniform1i(r.loc(p->id, "uPicture"), 0);
    glUniform1i(r.loc(p->id, "uShadow"), 1);
  };
  const auto bindTextures = [&] {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, r.shadow.texture);
    glActiveTexture(GL_TEXTURE0);
  };
  bindTextures();
  const LitProgram* current = nullptr;
  GLuint boundPicture = 0;
  const auto drawItem = [&](const DrawItem& item, const GpuMesh& g, const Sphere& sphere) {
    const bool shadowed = item.receiveShadows && lightBox.mayContain(sphere);
    LitProgram* p = r.litProgram((g.textured ? Impl::kTextured : 0u) | (shadowed ? Impl::kShadowed : 0u) |
                                 (g.flat ? Impl::kFlat : 0u));
    if (!p) return;
    if (p != current) {
      glUseProgram(p->id);
      current = p;
      if (p->frame != r.frames) setFrameUniforms(p);
    }
    if (g.textured) {
      const GLuint picture = r.texture(g.texture);
      if (picture != boundPicture) {
        glBindTexture(GL_TEXTURE_2D, picture);
        boundPicture = picture;
      }
    }
    const glm::mat3 n = glm::inverseTranspose(glm::mat3(item.model));
    glUniformMatrix4fv(p->model, 1, GL_FALSE, glm::value_ptr(item.model));
    glUniformMatrix3fv(p->normalMatrix, 1, GL_FALSE, glm::value_ptr(n));
    glUniform4fv(p->tint, 1, glm::value_ptr(item.tint));
    glUniform1f(p->glow, item.glow);
    glBindVertexArray(g.vao);
    glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
  };
  const auto isOpaque = [](const DrawItem& item, const GpuMesh& g) { return g.opaque && item.tint.w >= 1.0f; };
  glDisable(GL_BLEND);
  // Only what the camera may see goes to the rasteriser; the opaque things
  // what lies on others first (the ladders before the board, the board
  // before the table), so that the depth test turns the covered pixels of
  // the big surfaces away before they are shaded.
  std::vector<bool> seen(list.items.size());
  std::vector<std::size_t> opaque;
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    seen[i] = gpu[i] && view.mayContain(spheres[i]);
    if (seen[i] && isOpaque(list.items[i], *gpu[i])) opaque.push_back(i);
  }
  for (const std::size_t i : nearestReachFirst(spheres, std::move(opaque), camera.view)) {
    drawItem(list.items[i], *gpu[i], spheres[i]);
  }

  glDepthMask(GL_FALSE);  // the sky lies at the far end: it passes only where nothing was drawn
  glUseProgram(r.sky);
  current = nullptr;
  glUniform3fv(r.loc(r.sky, "uTop"), 1, glm::value_ptr(rgb(0x8EC9F0)));
  glUniform3fv(r.loc(r.sky, "uHorizon"), 1, glm::value_ptr(rgb(0xE8F4FA)));
  glBindVertexArray(r.emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDepthMask(GL_TRUE);

  // The see-through things over both, in the list's order.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  bindTextures();
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    if (seen[i] && !isOpaque(list.items[i], *gpu[i])) drawItem(list.items[i], *gpu[i], spheres[i]);
  }

  // Pass 3: development lines over the scene.
  if (!debugLines.empty()) {
    std::vector<float> data;
    data.reserve(debugLines.size() * 14);
    for (const s3d::DebugLine& l : debugLines) {
      for (const Vec3& p : {l.from, l.to}) {
        data.insert(data.end(), {p.x, p.y, p.z, l.color.r, l.color.g, l.color.b, l.color.a});
      }
    }
    glDisable(GL_DEPTH_TEST);  // on top: they mark places, they are not things
    glUseProgram(r.lines);
    glUniformMatrix4fv(r.loc(r.lines, "uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
    glBindVertexArray(r.lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, r.lineVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(debugLines.size() * 2));
  }
  glBindVertexArray(0);
  glDisable(GL_DEPTH_TEST);
}

}  // namespace frontend
