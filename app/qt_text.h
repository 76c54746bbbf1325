// The program's texts (std::string, UTF-8) to the toolkit's and back.
#pragma once

#include <QString>
#include <string>

namespace tessil {

inline QString ToQ(const std::string& text) {
  return QString::fromStdString(text);
}
inline std::string FromQ(const QString& text) {
  return text.toStdString();
}

}  // namespace tessil
