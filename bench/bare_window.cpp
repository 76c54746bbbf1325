// The yardstick for the program's start: the least a Qt 6 program with a window like ours must
// do. A window of the main window's size with a 10 x 16 table, five buttons and a status bar,
// shown, then the message loop.
#include <QApplication>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  window.setFixedSize(776, 330);
  auto* table = new QTableWidget(16, 10, &window);
  table->setGeometry(112, 5, 535, 306);
  for (int row = 0; row < 16; ++row)
    for (int column = 0; column < 10; ++column)
      table->setItem(row, column, new QTableWidgetItem(QString::number(row * 16 + column, 16)));
  for (int i = 0; i < 5; ++i) {
    auto* button = new QPushButton(QStringLiteral("Button %1").arg(i + 1), &window);
    button->setGeometry(8, 14 + i * 50, 94, 38);
  }
  auto* status = new QStatusBar(&window);
  status->setGeometry(0, 311, 776, 19);
  status->showMessage("Ready");
  window.show();
  return QApplication::exec();
}
