// What every dialog of a plug-in needs: the owner's window, a modal run that tests can script,
// and a message box parented to the owner's window.
//
// A plug-in runs inside the program's Qt process and uses its QApplication; in a process
// without one (a test of the core, a host without windows) every dialog does nothing.
#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

class QDialog;
class QWidget;

namespace tessil::kit::qt {

// For tests and scripted runs: `hook` is called with every dialog, message box and progress
// window just after it is shown, inside its event loop, so it can fill fields and accept,
// reject or cancel. An empty hook leaves them to the user.
using DialogHook = std::function<void(QWidget* dialog)>;
void SetDialogHook(DialogHook hook);
void CallHookWhenShown(QWidget* dialog);

// Widgets need a QApplication; a plain QCoreApplication or none at all means no dialogs.
bool HaveApplication();

// The host's window for the `owner` the program handed over (its native window id): the
// top-level widget of this process with that id, else the active window.
QWidget* OwnerWindow(std::uintptr_t owner);

// Runs `dialog` modally (through the hook when one is set); true when accepted.
bool RunModal(QDialog& dialog);

// A modal warning with an OK button, parented to `parent`, named `<name>Message`.
void ShowMessage(QWidget* parent, std::string_view name, const QString& title, const QString& text);

QString Text(std::string_view text);
// Upper-case hexadecimal digits, zero-padded, as the program shows numbers.
QString Hex(std::uint32_t value, int digits);

}  // namespace tessil::kit::qt
