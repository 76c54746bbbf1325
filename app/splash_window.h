// TAboutWindow: the borderless splash window with the program's picture, name
// and release. It is only shown and hidden; nothing on it reacts to the user.
#pragma once

#include <QWidget>

class QLabel;

namespace tessil {

class TAboutWindow : public QWidget {
  Q_OBJECT

 public:
  explicit TAboutWindow(QWidget* parent = nullptr);

 protected:
  // Centres the window on the screen, and draws the picture the first time.
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* image_ = nullptr;
};

}  // namespace tessil
