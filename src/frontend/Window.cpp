#include "frontend/Window.h"

#include "engine/core/Engine.h"
#include "engine/debug/DebugDrawState.h"
#include "engine/ui/GuiPass.h"
#include "frontend/DrawList.h"
#include "frontend/RasterThreads.h"
#include "frontend/Renderer.h"
#include "frontend/ShownPicture.h"
#include "frontend/UiDraw.h"
#include "frontend/audio/AudioOutput.h"
#include "platform/core/Time.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/physics/Camera.h"
#include "platform/ui/Gui.h"

#include <epoxy/gl.h>
#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <map>
#include <thread>

namespace frontend {
namespace {

using Clock = std::chrono::steady_clock;

// Whether SDL's video was started by the display probe and is waiting for
// the window that opens next.
bool videoFromProbe = false;

// The development panels' immediate-mode GUI: every onGui of a frame lays
// its controls out in one ImGui window.
class ImGuiPanels final : public s3d::Gui {
 public:
  void beginHorizontal(std::string_view) override {
    ensure();
    ImGui::BeginGroup();
    inRow_ = true;
    firstInRow_ = true;
  }
  void endHorizontal() override {
    ensure();
    ImGui::EndGroup();
    inRow_ = false;
  }
  bool button(std::string_view label) override {
    ensure();
    placeInRow();
    ImGui::PushID(counter_++);
    const bool clicked = ImGui::Button(std::string(label).c_str());
    ImGui::PopID();
    return clicked;
  }
  void label(std::string_view text) override {
    ensure();
    placeInRow();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
  }
  // Closes the window of this frame's pass, if anything was laid out.
  void finish() {
    if (inRow_) ImGui::EndGroup();
    if (open_) ImGui::End();
    open_ = inRow_ = false;
    counter_ = 0;
  }

 private:
  void ensure() {
    if (open_) return;
    ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
    ImGui::Begin("Development", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
    open_ = true;
  }
  void placeInRow() {
    if (inRow_ && !firstInRow_) ImGui::SameLine();
    firstInRow_ = false;
  }
  bool open_ = false;
  bool inRow_ = false;
  bool firstInRow_ = false;
  int counter_ = 0;
};

InputEvent moveTo(s3d::Vec2 at) {
  InputEvent e;
  e.kind = InputEvent::Kind::Move;
  e.position = at;
  return e;
}

bool keyOf(SDL_Keycode code, s3d::Key& key) {
  switch (code) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: key = s3d::Key::Escape; return true;
    case SDLK_SPACE: key = s3d::Key::Space; return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: key = s3d::Key::Return; return true;
    case SDLK_BACKSPACE: key = s3d::Key::Backspace; return true;
    case SDLK_TAB: key = s3d::Key::Tab; return true;
    case SDLK_w: key = s3d::Key::W; return true;
    case SDLK_a: key = s3d::Key::A; return true;
    case SDLK_s: key = s3d::Key::S; return true;
    case SDLK_d: key = s3d::Key::D; return true;
    case SDLK_q: key = s3d::Key::Q; return true;
    case SDLK_e: key = s3d::Key::E; return true;
    case SDLK_r: key = s3d::Key::R; return true;
    case SDLK_p: key = s3d::Key::P; return true;
    case SDLK_m: key = s3d::Key::M; return true;
    case SDLK_UP: key = s3d::Key::Up; return true;
    case SDLK_DOWN: key = s3d::Key::Down; return true;
    case SDLK_LEFT: key = s3d::Key::Left; return true;
    case SDLK_RIGHT: key = s3d::Key::Right; return true;
    default: return false;
  }
}

// Sleeps until `due` or until SDL has an event, whichever comes first; the
// event stays queued for the next frame.
void waitForEventsUntil(Clock::time_point due) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
    if (left <= 0) return;
    SDL_PumpEvents();
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return;
    if (SDL_WaitEventTimeout(nullptr, static_cast<int>(left)) == 1) return;
  }
}

// The UI's glyphs as a one-channel texture read as white with the glyph's
// coverage for alpha: the same texels the backend's own four-channel atlas
// holds, in a quarter of the memory (a software GL keeps every texture in
// the process). Replaces the backend's texture; answers its name.
GLuint uploadFontAtlas() {
  ImGuiIO& io = ImGui::GetIO();
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
  if (!pixels) return 0;
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  GLint last = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &last);
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(last));
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(id)));
  return id;
}

}  // namespace

struct Window::Impl {
  WindowOptions options;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool imgui = false;
  GLuint fontTexture = 0;  // the UI's glyphs, one channel
  bool vsync = false;
  bool quit = false;
  int width = 0, height = 0;
  std::unique_ptr<Renderer> renderer;
  MeshLibrary meshes;
  UiFonts fonts;
  ImGuiPanels panels;
  std::vector<FrameStep> steps;
  InputRecorder recorder;
  std::map<std::int64_t, RecordedFrame> replay;
  bool replaying = false;
  std::int64_t lastReplayFrame = -1;
  SDL_FingerID finger = -1;
  bool fingerDown = false;
  Clock::time_point lastFrame = Clock::now();
  float lastSeconds = 0;
  std::deque<float> recent;  // frame times for the corner display
  bool captureNext = false;
  // F3 shows the development view: the scripts' debug lines (the grid).
  bool developmentView = false;
  Image capture;
  // What the screen shows, and how many frames were presented.
  ShownPicture shown;
  std::int64_t presented = 0;

  // The game's wish to keep the display awake (Device::setKeepScreenAwake):
  // the screen saver is held off while it is set and let run when cleared.
  bool screenSaverApplied = false;
  bool screenSaverHeld = false;
  void applyKeepAwake() {
    const bool wanted = s3d::Device::keepScreenAwake();
    if (screenSaverApplied && wanted == screenSaverHeld) return;
    if (wanted) {
      SDL_DisableScreenSaver();
    } else {
      SDL_EnableScreenSaver();
    }
    screenSaverApplied = true;
    screenSaverHeld = wanted;
  }

  void updateSize() {
    SDL_GL_GetDrawableSize(window, &width, &height);
    width = std::max(width, 1);
    height = std::max(height, 1);
    s3d::Engine::get().setScreenSize(width, height);
  }

  // Window points to screen pixels, origin at the bottom left.
  s3d::Vec2 toScreen(int x, int y) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    const float sx = static_cast<float>(width) / std::max(ww, 1);
    const float sy = static_cast<float>(height) / std::max(wh, 1);
    return {x * sx, height - y * sy};
  }

  void translate(const SDL_Event& e, std::vector<InputEvent>& out) {
    const ImGuiIO& io = ImGui::GetIO();
    switch (e.type) {
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        out.push_back(moveTo(toScreen(e.motion.x, e.motion.y)));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (e.button.button == SDL_BUTTON_X1) {  // a mouse's back button
          InputEvent k;
          k.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
          k.key = s3d::Key::Escape;
          out.push_back(k);
          break;
        }
        // A press on a development panel belongs to the panel alone.
        if (down && io.WantCaptureMouse) break;
        const int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
        out.push_back(moveTo(toScreen(e.button.x, e.button.y)));
        InputEvent b;
        b.kind = down ? InputEvent::Kind::Down : InputEvent::Kind::Up;
        b.button = button;
        out.push_back(b);
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // The first finger acts as the pointer; the others are ignored.
        if (e.type == SDL_FINGERDOWN && !fingerDown) {
          finger = e.tfinger.fingerId;
          fingerDown = true;
        } else if (!fingerDown || e.tfinger.fingerId != finger) {
          break;
        }
        const s3d::Vec2 at{e.tfinger.x * width, height - e.tfinger.y * height};
        out.push_back(moveTo(at));
        if (e.type != SDL_FINGERMOTION) {
          InputEvent b;
          b.kind = e.type == SDL_FINGERDOWN ? InputEvent::Kind::Down : InputEvent::Kind::Up;
          out.push_back(b);
        }
        if (e.type == SDL_FINGERUP) fingerDown = false;
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        s3d::Key key;
        if (!keyOf(e.key.keysym.sym, key)) break;
        const bool down = e.type == SDL_KEYDOWN;
        if (down && e.key.repeat) {
          // Held Backspace keeps deleting; other keys do not repeat.
          if (key != s3d::Key::Backspace) break;
          InputEvent up;
          up.kind = InputEvent::Kind::KeyUp;
          up.key = key;
          out.push_back(up);
        }
        InputEvent k;
        k.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
        k.key = key;
        out.push_back(k);
        break;
      }
      case SDL_TEXTINPUT: {
        InputEvent t;
        t.kind = InputEvent::Kind::Text;
        t.text = e.text.text;
        out.push_back(t);
        break;
      }
      default: break;
    }
  }
};

Window::Window() : impl_(std::make_unique<Impl>()) {}

Window::~Window() { close(); }

bool Window::displayAvailable(std::string& reason) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const bool named = driver && *driver;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!named && (!display || !*display) && (!wayland || !*wayland)) {
    reason = "no display ($DISPLAY is not set)";
    return false;
  }
  if (videoFromProbe) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    reason = std::string("the display cannot be opened (") + SDL_GetError() + ")";
    return false;
  }
  // Kept for the window that is about to open, which takes it over: a
  // second start of SDL's video would connect to the display again.
  videoFromProbe = true;
  return true;
}

bool Window::open(const WindowOptions& options, std::string& error) {
  Impl& w = *impl_;
  w.options = options;
  w.renderer = std::make_unique<Renderer>();
  for (const s3d::Mesh& mesh : options.prepaint) w.renderer->prepaint(mesh);
  // Touch is read as touch, once, not also as a synthesised mouse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // The video the display probe started is this window's now; otherwise
  // it is started here.
  const Uint32 starting = videoFromProbe ? SDL_INIT_EVENTS : SDL_INIT_VIDEO | SDL_INIT_EVENTS;
  if (SDL_InitSubSystem(starting) != 0) {
    error = std::string("the display cannot be opened (") + SDL_GetError() + ")";
    return false;
  }
  videoFromProbe = false;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  w.window = SDL_CreateWindow("Snakes3D", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width, options.height,
                              flags);
  if (!w.window) {
    error = std::string("the window cannot be made (") + SDL_GetError() + ")";
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  w.context = SDL_GL_CreateContext(w.window);
  if (!w.context) {
    error = std::string("no OpenGL 3.3 core context (") + SDL_GetError() + ")";
    close();
    return false;
  }
  SDL_GL_MakeCurrent(w.window, w.context);
  if (const GLubyte* renderer = glGetString(GL_RENDERER)) pinRasterThreads(reinterpret_cast<const char*>(renderer));
  w.vsync = SDL_GL_SetSwapInterval(1) == 0;
  if (!w.vsync && options.frameCap > 0) {
    s3d::log::info("window: the driver offers no vsync ({}); frames are paced to {} per second", SDL_GetError(),
                   options.frameCap);
  } else if (!w.vsync) {
    s3d::log::info("window: the driver offers no vsync ({}); frames are not paced", SDL_GetError());
  }

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // no layout file next to the game
  ImGui::StyleColorsLight();
  w.fonts.load();
  ImGui_ImplSDL2_InitForOpenGL(w.window, w.context);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  w.imgui = true;
  // The fonts' picture goes up now, once, in one channel; after that the
  // atlas's copies of it and of every face's font file only take room.
  ImGui_ImplOpenGL3_CreateDeviceObjects();
  w.fontTexture = uploadFontAtlas();
  ImGui::GetIO().Fonts->ClearInputData();
  ImGui::GetIO().Fonts->ClearTexData();

  if (!w.renderer->init()) {
    error = "the renderer's shaders cannot run on this OpenGL";
    close();
    return false;
  }
  w.updateSize();
  // SDL holds the screen saver off from the start; the game's wish decides.
  w.screenSaverApplied = false;
  w.applyKeepAwake();
  SDL_StartTextInput();
  s3d::GuiPass::setGui(&w.panels);

  if (!options.recordInput.empty()) w.recorder.open(options.recordInput);
  if (!options.replayInput.empty()) {
    w.replaying = readRecording(options.replayInput, w.replay);
    if (w.replaying && !w.replay.empty()) w.lastReplayFrame = w.replay.rbegin()->first;
  }
  w.lastFrame = Clock::now();
  return true;
}

void Window::close() {
  Impl& w = *impl_;
  if (w.fontTexture && w.context) {
    glDeleteTextures(1, &w.fontTexture);
    w.fontTexture = 0;
  }
  if (w.imgui) {
    s3d::GuiPass::setGui(nullptr);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    w.imgui = false;
  }
  if (w.context) {
    w.renderer.reset();  // its GL objects go with the context
    SDL_GL_DeleteContext(w.context);
    w.context = nullptr;
  }
  w.renderer.reset();  // without a context it holds no GL objects, only the painter
  if (w.window) {
    SDL_StopTextInput();
    SDL_DestroyWindow(w.window);
    w.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
}

bool Window::isOpen() const { return impl_->window != nullptr && !impl_->quit; }

void Window::addFrameStep(FrameStep step) { impl_->steps.push_back(std::move(step)); }

bool Window::frame(std::optional<float> deltaTime) {
  Impl& w = *impl_;
  if (!w.window || w.quit) return false;
  auto& engine = s3d::Engine::get();
  const std::int64_t frameNumber = engine.frameCount();

  // 1. Events: SDL's queue becomes this frame's input (or the recording's).
  std::vector<InputEvent> events;
  // A replay owns the input until its last recorded frame; then the person
  // at the window takes over.
  const bool replayingNow = w.replaying && frameNumber <= w.lastReplayFrame;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    if (e.type == SDL_QUIT) w.quit = true;
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F3 && !e.key.repeat) w.developmentView = !w.developmentView;
    if (e.type == SDL_WINDOWEVENT &&
        (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)) {
      w.updateSize();
    }
    // Uncovered, resized, shown again: what the screen held may be gone.
    if (e.type == SDL_WINDOWEVENT) w.shown.forget();
    if (!replayingNow) w.translate(e, events);
  }
  if (w.quit) return false;
  w.applyKeepAwake();

  // 2. The frame's time: given, recorded, or the wall time since the last.
  const Clock::time_point now = Clock::now();
  float dt = std::clamp(std::chrono::duration<float>(now - w.lastFrame).count(), 0.0f, 0.25f);
  if (deltaTime) dt = *deltaTime;
  if (replayingNow) {
    if (auto it = w.replay.find(frameNumber); it != w.replay.end()) {
      dt = it->second.deltaTime;
      events = it->second.events;
    }
  }
  w.lastFrame = now;
  if (w.recorder.isOpen()) w.recorder.frame(frameNumber, dt, events);
  for (const InputEvent& event : events) apply(event);

  // 3. The engine's frame, inside an ImGui frame so onGui can lay out.
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  engine.frame(dt);
  w.panels.finish();

  // 4. Steps that follow the engine's frame, in the order added (the sound
  // output goes here, so it hears this frame's plays before the picture).
  for (const FrameStep& step : w.steps) step(dt);

  // 5. Drawing: the 3D view from the main camera, then the canvases, the
  // labels in the world and the development panels over it. The UI's draw
  // commands are made first: together with the draw list they say whether
  // this frame would show anything the screen does not show already.
  const DrawList list = buildDrawList(w.meshes);
  Camera3D camera;
  if (const s3d::Camera* main = s3d::Camera::main()) {
    camera.view = main->worldToCameraMatrix();
    camera.projection = main->projectionMatrix();
  } else {
    camera.view = glm::lookAt(s3d::Vec3(0, 3, -6), s3d::Vec3(0), s3d::Vec3(0, 1, 0));
    camera.projection = glm::perspective(glm::radians(60.0f), static_cast<float>(w.width) / w.height, 0.3f, 1000.0f);
  }
  const std::vector<s3d::DebugLine> lines = w.developmentView ? s3d::debugdraw::lines() : std::vector<s3d::DebugLine>{};
  ImDrawList& background = *ImGui::GetBackgroundDrawList();
  drawWorldLabels(background, w.fonts, list.labels, camera, w.width, w.height);
  drawCanvases(background, w.fonts, w.width, w.height, s3d::Time::unscaledTime());
  const float seconds = std::chrono::duration<float>(Clock::now() - now).count();
  if (w.options.showFps) {
    w.recent.push_back(w.lastSeconds);
    if (w.recent.size() > 60) w.recent.pop_front();
    float sum = 0;
    for (float s : w.recent) sum += s;
    const float average = sum / static_cast<float>(w.recent.size());
    char text[64];
    std::snprintf(text, sizeof text, "%.1f ms  %.0f fps", average * 1000, average > 0 ? 1 / average : 0);
    ImDrawList& top = *ImGui::GetForegroundDrawList();
    ImFont* font = w.fonts.pick(18.0f * w.height / 720.0f);
    const ImVec2 size = font->CalcTextSizeA(18.0f * w.height / 720.0f, FLT_MAX, 0, text);
    top.AddRectFilled(ImVec2(8, w.height - size.y - 16), ImVec2(size.x + 24, w.height - 8.0f), IM_COL32(0, 0, 0, 150), 6);
    top.AddText(font, 18.0f * w.height / 720.0f, ImVec2(16, w.height - size.y - 12), IM_COL32_WHITE, text);
  }
  ImGui::Render();

  // A picture the screen already shows is neither drawn nor presented
  // again (a capture always draws, so that it reads this frame's pixels).
  const bool changed = w.shown.changed(list, camera, w.width, w.height, lines, ImGui::GetDrawData());
  const bool draw = changed || w.captureNext;
  if (draw) {
    w.renderer->draw(list, w.meshes, camera, w.width, w.height, lines);
    glViewport(0, 0, w.width, w.height);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (w.captureNext) {
      w.captureNext = false;
      w.capture = readPixels();
    }
    SDL_GL_SwapWindow(w.window);
    ++w.presented;
  }

  // 6. Pacing: vsync where offered, otherwise a frame cap. A frame that
  // presented nothing waits for the next one on SDL's events, so that a
  // key or a click starts it at once.
  if (!deltaTime) {
    const double cap = w.options.frameCap > 0 ? w.options.frameCap : 60;
    const auto due = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / cap));
    if (!draw) {
      waitForEventsUntil(due);
    } else if (!w.vsync && w.options.frameCap > 0) {
      std::this_thread::sleep_until(due);
    }
  }
  w.lastSeconds = std::max(seconds, std::chrono::duration<float>(Clock::now() - now).count());
  return true;
}

Image Window::readPixels() const {
  Image image;
  image.width = impl_->width;
  image.height = impl_->height;
  image.rgba.resize(static_cast<std::size_t>(image.width * image.height * 4));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  // GL's rows run from the bottom; pictures' from the top.
  const std::size_t row = static_cast<std::size_t>(image.width * 4);
  std::vector<unsigned char> swap(row);
  for (int y = 0; y < image.height / 2; ++y) {
    unsigned char* a = image.rgba.data() + static_cast<std::size_t>(y) * row;
    unsigned char* b = image.rgba.data() + static_cast<std::size_t>(image.height - 1 - y) * row;
    std::copy(a, a + row, swap.data());
    std::copy(b, b + row, a);
    std::copy(swap.data(), swap.data() + row, b);
  }
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

void Window::captureNextFrame() { impl_->captureNext = true; }
const Image& Window::lastCapture() const { return impl_->capture; }

bool Window::writeScreenshot(const std::string& path) const { return writePng(impl_->capture, path); }

int Window::width() const { return impl_->width; }
int Window::height() const { return impl_->height; }

void Window::resize(int width, int height) {
  SDL_SetWindowSize(impl_->window, width, height);
  impl_->updateSize();
  impl_->shown.forget();
}

unsigned Window::windowId() const { return impl_->window ? SDL_GetWindowID(impl_->window) : 0; }
bool Window::vsync() const { return impl_->vsync; }
float Window::lastFrameSeconds() const { return impl_->lastSeconds; }
std::int64_t Window::presentedFrames() const { return impl_->presented; }
int Window::shadowMapWidth() const { return impl_->renderer ? impl_->renderer->shadowMapWidth() : 0; }
RenderCounters Window::renderCounters() const { return impl_->renderer ? impl_->renderer->counters() : RenderCounters{}; }
int Window::shadowMapHeight() const { return impl_->renderer ? impl_->renderer->shadowMapHeight() : 0; }

int runWindow(const WindowOptions& options, std::int64_t frames, double seconds, bool& opened, std::ostream& out) {
  Window window;
  std::string error;
  opened = window.open(options, error);
  if (!opened) {
    out << "snakes3d: " << error << "; playing headless instead\n";
    return 0;
  }
  audio::AudioOutput sound;
  sound.open();
  window.addFrameStep([&sound](float dt) { sound.frame(dt); });
  // A screenshot with no limit given is taken one second in.
  if (!options.screenshot.empty() && frames < 0 && seconds < 0) frames = 60;
  const double end = seconds >= 0 ? s3d::Time::time() + seconds - 1e-9 : -1;
  for (;;) {
    const bool last = (frames >= 0 && s3d::Time::frameCount() + 1 >= frames) || (end >= 0 && s3d::Time::time() >= end);
    if (last && options.screenshot.empty()) break;
    if (last) window.captureNextFrame();
    if (!window.frame()) break;
    if (last) {
      if (!window.writeScreenshot(options.screenshot)) return 3;
      out << "snakes3d: screenshot written to " << options.screenshot << "\n";
      break;
    }
    if (s3d::Device::quitRequested()) break;
  }
  return 0;
}

}  // namespace frontend
