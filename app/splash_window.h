// TAboutWindow: the borderless splash window with the program's picture, name
// and release. It is only shown and hidden; nothing on it reacts to the user.
#pragma once

#include <QWidget>

namespace tessil {

class TAboutWindow : public QWidget {
  Q_OBJECT

 public:
  explicit TAboutWindow(QWidget* parent = nullptr);

  // Builds the contents the first time the window is shown: most runs never
  // show it, and its picture and fonts would only slow the start.
  void setVisible(bool visible) override;

 protected:
  // Centres the window on the screen.
  void showEvent(QShowEvent* event) override;

 private:
  void BuildContents();
  bool built_ = false;
};

}  // namespace tessil
