// Tessil's entry: no arguments are read and the exit code is always 0.
#include <string>

#include "app/startup.h"
#include "app/tessil_application.h"
#include "common/version.h"

int main(int, char*[]) {
  // The program takes no options, so none may reach the toolkit either: it
  // would act on -title, -geometry, -reverse or -platform and change the fixed
  // caption and layout. It is given the program's name alone.
  std::string name = tessil::version::kProgram;
  char* arguments[] = {name.data(), nullptr};
  int count = 1;
  // Failing to reach the display ends the program inside the framework; there
  // is no window yet to show an error in.
  tessil::TessilApplication app(count, arguments);
  return tessil::RunTessil(app);
}
