// A device plug-in whose scripted call runs an event loop of its own, as a
// plug-in's window or progress window does, and calls back into the test from
// inside it. It also leaves behind what such a plug-in may: a timer of its own
// class, parented to the host's window, with a slot whose code lives here.
// Built as a real shared library, loaded through dlopen.
#define TESSIL_PLUGIN_IMPLEMENTATION
#include <dlfcn.h>
#include <tessil/plugin.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <cstring>
#include <stdexcept>

namespace {

// What the test asks for, through functions its executable exports.
struct LoopScript {
  const char* entry;  // the entry point that runs the loop
  void (*during)();   // called from inside the loop
  int throwAfter;     // the call then throws
};
using ScriptFn = const LoopScript* (*)();
using LogFn = void (*)(const char*);

class PluginTimer : public QTimer {
 public:
  using QTimer::QTimer;
  ~PluginTimer() override { stop(); }
};

class PluginGaveUp : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

QWidget* HostWindow() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName() == "MainWindow") return top;
  }
  return nullptr;
}

uint8_t Call(const char* entry) {
  if (auto log = reinterpret_cast<LogFn>(dlsym(RTLD_DEFAULT, "loop_plugin_test_log"))) log(entry);
  auto script = reinterpret_cast<ScriptFn>(dlsym(RTLD_DEFAULT, "loop_plugin_test_script"));
  const LoopScript* s = script ? script() : nullptr;
  if (s == nullptr || std::strcmp(s->entry, entry) != 0) return 0;
  auto* timer = new PluginTimer(HostWindow());
  QObject::connect(timer, &QTimer::timeout, timer, [timer] { timer->setObjectName("ticked"); });
  timer->start(60'000);
  QEventLoop loop;
  QTimer::singleShot(0, &loop, [&loop, s] {
    if (s->during) s->during();
    loop.quit();
  });
  loop.exec();
  if (s->throwAfter) throw PluginGaveUp("the plug-in gave up");
  return 0;
}

template <class... Arguments>
void Ignore(const Arguments&...) {}

}  // namespace

extern "C" {
// Out-arguments are left as the host set them: empty images, zero bytes.
#define LOOP_ENTRY(name, params, args) \
  uint8_t tessil_##name params {       \
    Ignore args;                       \
    return Call("_" #name);            \
  }
TESSIL_PLUGIN_ENTRIES(LOOP_ENTRY)
#undef LOOP_ENTRY
}
