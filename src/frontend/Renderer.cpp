#include "frontend/Renderer.h"

#include "frontend/Image.h"
#include "platform/log/Log.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <future>
#include <sstream>

using s3d::Mat4;
using s3d::Vec3;
using s3d::Vec4;

namespace frontend {
namespace {

constexpr int kShadowSize = 1024;

const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat4 uLight;
uniform mat3 uNormalMatrix;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
out vec4 vLightSpace;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vNormal = normalize(uNormalMatrix * aNormal);
  vColor = aColor;
  vUv = aUv;
  // Pushed a little along the normal before the look-up: no acne, and no
  // gap between an object and its shadow.
  vLightSpace = uLight * (world + vec4(vNormal * 0.02, 0.0));
  gl_Position = uViewProjection * world;
}
)";

const char* kLitFragment = R"(#version 330 core
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
in vec4 vLightSpace;
uniform vec4 uTint;
uniform float uGlow;
uniform sampler2D uPicture;
uniform sampler2DShadow uShadow;
uniform vec3 uToLight;
uniform vec3 uSun;
uniform vec3 uSky;
uniform vec3 uGround;
out vec4 outColor;
uniform vec2 uShadowTexel;
float lit() {
  vec3 p = vLightSpace.xyz / vLightSpace.w * 0.5 + 0.5;
  if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
  // Two taps half a texel either side on the diagonal, each a hardware-
  // filtered 2x2 comparison: a 3x3 texel footprint with soft edges for half
  // the look-ups of a 4x4 one (they are most of a frame's cost on a CPU
  // rasteriser).
  float z = p.z - 0.0015;
  float sum = texture(uShadow, vec3(p.xy - uShadowTexel, z));
  sum += texture(uShadow, vec3(p.xy + uShadowTexel, z));
  return sum * 0.5;
}
void main() {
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
};

GpuMesh upload(const Mesh& mesh) {
  GpuMesh g;
  g.count = static_cast<GLsizei>(mesh.indices.size());
  g.textured = mesh.texture != nullptr;
  if (mesh.texture) g.texture = mesh.texture->key;
  g.opaque = std::all_of(mesh.vertices.begin(), mesh.vertices.end(), [](const Vertex& v) { return v.color.w >= 1.0f; });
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

}  // namespace

// A lit program and the places of its per-item uniforms.
struct LitProgram {
  GLuint id = 0;
  GLint model = -1, normalMatrix = -1, tint = -1, glow = -1;
};

struct Renderer::Impl {
  // Two builds of the lit shader: with the board's picture and without it.
  // A software rasteriser runs both sides of a branch for every pixel, so a
  // texture look-up skipped by a condition still costs; the meshes with no
  // picture use the build that has none.
  LitProgram lit, litTextured;
  GLuint depth = 0, sky = 0, lines = 0;
  GLuint emptyVao = 0;
  GLuint shadowFbo = 0, shadowTexture = 0;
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

  GLint loc(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

  const GpuMesh* mesh(const MeshLibrary& library, const std::string& key) {
    auto it = meshes.find(key);
    if (it != meshes.end()) return &it->second;
    const Mesh* data = library.find(key);
    if (!data) return nullptr;
    if (data->texture) startPainting(*data->texture);
    return &meshes.emplace(key, upload(*data)).first->second;
  }

  // A texture's picture and its smaller levels are painted on another
  // thread from the moment its mesh is first met (a software GL makes the
  // levels itself far more slowly, through its draw path): the shadow map
  // and the untextured meshes are drawn meanwhile. Kept by key across scene
  // loads, so the next board shows the same picture at once.
  std::map<std::string, GLuint> textures;
  std::map<std::string, std::future<std::vector<Image>>> painting;

  void startPainting(const s3d::Texture& texture) {
    if (textures.contains(texture.key) || painting.contains(texture.key)) return;
    painting.emplace(texture.key, std::async(std::launch::async, [paint = texture.paint, key = texture.key] {
      std::vector<Image> levels;
      levels.push_back(paint ? paint() : Image{});
      if (levels.back().width <= 0 || levels.back().height <= 0) {
        s3d::log::warn("renderer: the texture \"{}\" painted nothing; its mesh is drawn white", key);
        levels.back() = Image{1, 1, {255, 255, 255, 255}};
      }
      while (levels.back().width > 1 || levels.back().height > 1) levels.push_back(halved(levels.back()));
      return levels;
    }));
  }

  // The texture's GL name, waiting for its painting the first time.
  GLuint texture(const std::string& key) {
    if (const auto it = textures.find(key); it != textures.end()) return it->second;
    const auto pending = painting.find(key);
    if (pending == painting.end()) return 0;
    const std::vector<Image> levels = pending->second.get();
    painting.erase(pending);

    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (std::size_t level = 0; level < levels.size(); ++level) {
      const Image& image = levels[level];
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8, image.width, image.height, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, image.rgba.data());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()) - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    textures.emplace(key, id);
    return id;
  }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

void Renderer::prepaint(const s3d::Mesh& mesh) {
  if (const auto& texture = mesh.data().texture) impl_->startPainting(*texture);
}

Renderer::~Renderer() {
  if (!impl_->lit.id) return;
  releaseMeshes();
  glDeleteProgram(impl_->lit.id);
  glDeleteProgram(impl_->litTextured.id);
  glDeleteProgram(impl_->depth);
  glDeleteProgram(impl_->sky);
  glDeleteProgram(impl_->lines);
  glDeleteVertexArrays(1, &impl_->emptyVao);
  glDeleteFramebuffers(1, &impl_->shadowFbo);
  glDeleteTextures(1, &impl_->shadowTexture);
  for (auto& [key, id] : impl_->textures) glDeleteTextures(1, &id);
  glDeleteBuffers(1, &impl_->lineVbo);
  glDeleteVertexArrays(1, &impl_->lineVao);
}

Vec3 Renderer::lightDirection() { return glm::normalize(Vec3(-0.45f, 1.0f, 0.3f)); }

bool Renderer::init() {
  Impl& r = *impl_;
  const auto makeLit = [&](LitProgram& p, const std::string& defines, const char* name) {
    const std::string fragment = withDefines(kLitFragment, defines);
    p.id = link(kLitVertex, fragment.c_str(), name);
    if (!p.id) return false;
    p.model = r.loc(p.id, "uModel");
    p.normalMatrix = r.loc(p.id, "uNormalMatrix");
    p.tint = r.loc(p.id, "uTint");
    p.glow = r.loc(p.id, "uGlow");
    return true;
  };
  if (!makeLit(r.lit, "", "lit") || !makeLit(r.litTextured, "#define TEXTURED 1\n", "lit textured")) return false;
  r.depth = link(kDepthVertex, kDepthFragment, "shadow");
  r.sky = link(kSkyVertex, kSkyFragment, "sky");
  r.lines = link(kLineVertex, kLineFragment, "line");
  if (!r.depth || !r.sky || !r.lines) return false;
  glGenVertexArrays(1, &r.emptyVao);

  glGenTextures(1, &r.shadowTexture);
  glBindTexture(GL_TEXTURE_2D, r.shadowTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &r.shadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, r.shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, r.shadowTexture, 0);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    s3d::log::error("renderer: the shadow map's framebuffer is incomplete");
    return false;
  }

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
  std::vector<std::string> painted;
  for (const auto& [key, painting] : r.painting) painted.push_back(key);
  for (const std::string& key : painted) r.texture(key);
  return true;
}

void Renderer::releaseMeshes() {
  for (auto& [key, mesh] : impl_->meshes) release(mesh);
  impl_->meshes.clear();
  // The map's casters pointed at those meshes.
  impl_->shadowCasters.clear();
  impl_->shadowValid = false;
}

std::size_t Renderer::uploadedMeshes() const { return impl_->meshes.size(); }
std::size_t Renderer::shadowPasses() const { return impl_->shadowPasses; }

void Renderer::draw(const DrawList& list, const MeshLibrary& library, const Camera3D& camera, int width, int height,
                    const std::vector<s3d::DebugLine>& debugLines) {
  Impl& r = *impl_;
  if (!r.lit.id) return;
  // Every new mesh first, so that new pictures are painted while the rest
  // of the frame is drawn.
  for (const DrawItem& item : list.items) r.mesh(library, item.mesh);

  // The light's box: around everything drawn (or where the scene's sun
  // says), seen from the sun.
  const Vec3 toLight = list.hasLight ? list.toLight : lightDirection();
  Vec3 centre(5.5f, 0, 5.5f);
  float radius = 10;
  if (list.hasLight && list.shadowReach > 0) {
    centre = list.shadowCentre;
    radius = list.shadowReach;
  } else if (list.hasBounds) {
    centre = list.sceneBounds.center();
    radius = std::clamp(glm::length(list.sceneBounds.size()) * 0.5f, 1.0f, 40.0f);
  }
  // The map's up: the world's +z, unless the sun stands along it.
  const Vec3 up = std::abs(toLight.z) < 0.95f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  const Mat4 lightView = glm::lookAt(centre + toLight * (radius * 2), centre, up);
  const Mat4 lightProjection = glm::ortho(-radius, radius, -radius, radius, 0.1f, radius * 4);
  const Mat4 light = lightProjection * lightView;

  // Pass 1: the shadow map, redrawn only when the light's box or a caster
  // moved (most frames of a game only walk a token or nothing at all).
  r.nextCasters.clear();
  for (const DrawItem& item : list.items) {
    if (!item.castShadows) continue;
    if (const GpuMesh* g = r.mesh(library, item.mesh)) r.nextCasters.push_back({g, item.model});
  }
  if (!r.shadowValid || r.shadowLight != light || r.shadowCasters != r.nextCasters) {
    std::swap(r.shadowCasters, r.nextCasters);
    r.shadowLight = light;
    r.shadowValid = true;
    ++r.shadowPasses;
    glBindFramebuffer(GL_FRAMEBUFFER, r.shadowFbo);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    glDisable(GL_CULL_FACE);
    glUseProgram(r.depth);
    glUniformMatrix4fv(r.loc(r.depth, "uLight"), 1, GL_FALSE, glm::value_ptr(light));
    const GLint depthModel = r.loc(r.depth, "uModel");
    for (const Impl::Caster& caster : r.shadowCasters) {
      glUniformMatrix4fv(depthModel, 1, GL_FALSE, glm::value_ptr(caster.model));
      glBindVertexArray(caster.mesh->vao);
      glDrawElements(GL_TRIANGLES, caster.mesh->count, GL_UNSIGNED_INT, nullptr);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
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

  const Mat4 viewProjection = camera.projection * camera.view;
  // The frame's uniforms, the same in both lit programs.
  for (const LitProgram* p : {&r.lit, &r.litTextured}) {
    glUseProgram(p->id);
    glUniformMatrix4fv(r.loc(p->id, "uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniformMatrix4fv(r.loc(p->id, "uLight"), 1, GL_FALSE, glm::value_ptr(light));
    glUniform3fv(r.loc(p->id, "uToLight"), 1, glm::value_ptr(toLight));
    glUniform3fv(r.loc(p->id, "uSun"), 1, glm::value_ptr(rgb(0xFFF4E0) * 0.55f));
    glUniform3fv(r.loc(p->id, "uSky"), 1, glm::value_ptr(Vec3(0.55f, 0.57f, 0.62f)));
    glUniform3fv(r.loc(p->id, "uGround"), 1, glm::value_ptr(Vec3(0.42f, 0.38f, 0.33f)));
    glUniform1i(r.loc(p->id, "uPicture"), 0);
    glUniform1i(r.loc(p->id, "uShadow"), 1);
    glUniform2f(r.loc(p->id, "uShadowTexel"), 0.5f / kShadowSize, 0.5f / kShadowSize);
  }
  const auto bindTextures = [&] {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, r.shadowTexture);
    glActiveTexture(GL_TEXTURE0);
  };
  bindTextures();
  const LitProgram* current = nullptr;
  GLuint boundPicture = 0;
  const auto drawItem = [&](const DrawItem& item, const GpuMesh& g) {
    const LitProgram* p = g.textured ? &r.litTextured : &r.lit;
    if (p != current) {
      glUseProgram(p->id);
      current = p;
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
  // The opaque things with no picture first, then the pictured board under
  // them: where they cover it the depth test turns its pixels away before
  // they are shaded.
  for (const bool textured : {false, true}) {
    for (const DrawItem& item : list.items) {
      const GpuMesh* g = r.mesh(library, item.mesh);
      if (g && g->textured == textured && isOpaque(item, *g)) drawItem(item, *g);
    }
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
  for (const DrawItem& item : list.items) {
    const GpuMesh* g = r.mesh(library, item.mesh);
    if (g && !isOpaque(item, *g)) drawItem(item, *g);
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
