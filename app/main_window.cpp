// TMainWindow's form: its controls, menu, grid and status bar as laid out, and the start-up
// steps of its construction. The events are wired in main_window_events.cpp; the View it
// implements is in main_window_view.cpp.
#include "app/main_window.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <tuple>
#include <utility>

#include "app/look.h"
#include "app/qt_text.h"
#include "app/splash_window.h"
#include "common/version.h"
#include "images/grid_page.h"
#include "operations/messages.h"
#include "settings/file_store.h"

namespace tessil {

namespace {

constexpr QSize kClientSize{776, 330};
constexpr int kIdLength = 16;

// Creates a control with its name, parent and place.
template <class W>
W* Make(QWidget* parent, const char* name, QRect geometry) {
  auto* widget = new W(parent);
  widget->setObjectName(name);
  widget->setGeometry(geometry);
  return widget;
}

const FontSpec kControlFont{Face::Sans, 11};  // MS Sans Serif, 11 pixels
// The ID box was sized for a bitmap face in which sixteen digits just fit; in
// a scalable sans face "DDDDDDDDDDDDDDDD" runs a quarter wider. Digits of
// fixed pitch at 10 pixels fit any ID and keep it easy to read in pairs.
const FontSpec kIdFont{Face::Digits, 10};
// Times New Roman at 12 and 13 pixels, condensed just enough that the widest
// text ("Checksum:"; "0xAAAA" of all checksums) fits its label's fixed width.
const FontSpec kChecksumLabelFont{Face::Serif, 12, false, false, 96};
const FontSpec kChecksumFont{Face::Serif, 13, true, false, 80};
// The status bar has no font of its own in the layout: the controls' face,
// so the window reads as one.
const FontSpec kStatusFont{Face::Sans, 11};

struct BoxSpec {
  const char* name;
  QRect geometry;
  const char* title;
};

enum Box { FILE_Box, PIC_Box, CurDisplay_Box, Window };

constexpr std::array<BoxSpec, 3> kBoxes{{
    {"FILE_Box", {0, 0, 108, 104}, text::kFileBox},
    {"PIC_Box", {0, 108, 108, 104}, text::kPicBox},
    {"CurDisplay_Box", {0, 218, 108, 46}, text::kDisplayBox},
}};

struct ButtonSpec {
  QToolButton* TMainWindow::*member;
  const char* name;
  Box parent;
  QRect geometry;
  const char* text;
  const char* hint;
  const char* picture;
};

struct MenuSpec {
  const char* name;
  const char* caption;
  bool enabled;
  bool checkable;
  Handler handler;
};

constexpr std::array<MenuSpec, 7> kMenu{{
    {"settings", text::kSettingsItem, false, false, &Commands::settingsClick},
    {"config", text::kConfigItem, false, false, &Commands::configClick},
    {"SelectPIC", text::kSelectPluginItem, true, false, &Commands::SelectPICClick},
    {"Erase", text::kEraseItem, false, false, &Commands::EraseClick},
    {"AutotectPIC", text::kAutodetectItem, false, true, &Commands::AutotectPICClick},
    {"AutorunPIC", text::kAutorunItem, false, true, &Commands::AutorunPICClick},
    {"About", text::kAboutItem, true, false, &Commands::AboutClick},
}};

// The table view counts the one-pixel grid line after a cell into its
// section, so each section is one pixel more than the cell as drawn.
constexpr int kGridLine = 1;

struct PanelSpec {
  int left;
  int width;  // 0: to the right edge
  Qt::Alignment alignment;
  const char* text;
};

constexpr std::array<PanelSpec, 3> kPanels{{
    {0, 112, Qt::AlignCenter, text::kUnknownPic},
    {112, 550, Qt::AlignLeft | Qt::AlignVCenter, ""},
    {662, 0, Qt::AlignCenter, text::kUnknownHardware},
}};

QTimer* MakeTimer(QObject* parent, const char* name, int interval, bool enabled) {
  auto* timer = new QTimer(parent);
  timer->setObjectName(name);
  timer->setInterval(interval);
  if (enabled) timer->start();
  return timer;
}

}  // namespace

std::unique_ptr<Store> UserStore() {
  return std::make_unique<FileStore>(DefaultStorePath());
}

TMainWindow::TMainWindow(MainWindowSetup setup)
    : hooks(std::move(setup.hooks)), session_(std::move(setup.opener)), commands_(session_, *this) {
  BuildControls();
  BuildGrid();
  ScrollBar1_->setMaximum(255);
  ScrollBar1_->setMinimum(0);
  ScrollBar1_->setEnabled(false);
  session_.images.Release();
  commands_.CreateSettings(setup.store());
  show();
  // The re-load runs the plug-in's _ShowDLL, which may run a message loop of
  // its own: a close arriving there waits like one during a handler.
  const NestingLevel scope = HandlerScope();
  commands_.AfterShown();
}

TMainWindow::~TMainWindow() = default;

void TMainWindow::SetAboutWindow(TAboutWindow* about) {
  about_ = about;
}

void TMainWindow::BuildControls() {
  setObjectName("MainWindow");
  setWindowTitle(version::kCaption);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFixedSize(kClientSize);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, kWindowColour);
  setPalette(palette);
  setAutoFillBackground(true);
  setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, kClientSize,
                                  QGuiApplication::primaryScreen()->availableGeometry()));

  std::array<QWidget*, 4> parents{};
  for (std::size_t i = 0; i < kBoxes.size(); ++i) {
    auto* box = Make<QGroupBox>(this, kBoxes[i].name, kBoxes[i].geometry);
    box->setFont(MakeFont(kControlFont));
    box->setTitle(kBoxes[i].title);
    parents[i] = box;
  }
  parents[Window] = this;

  // clang-format off
  const std::array<ButtonSpec, 5> buttons{{
      {&TMainWindow::SB_load_, "SB_load", FILE_Box, {8, 14, 94, 38}, text::kLoadButton,
       text::kLoadHint, "load.svg"},
      {&TMainWindow::SB_save_, "SB_save", FILE_Box, {8, 58, 94, 38}, text::kSaveButton,
       text::kSaveHint, "save.svg"},
      {&TMainWindow::SB_download_, "SB_download", PIC_Box, {6, 14, 96, 38}, text::kReadButton,
       text::kReadHint, "download.svg"},
      {&TMainWindow::SB_upload_, "SB_upload", PIC_Box, {6, 58, 96, 38}, text::kProgramButton,
       text::kProgramHint, "upload.svg"},
      {&TMainWindow::SB_exit_, "SB_exit", Window, {6, 272, 96, 38}, text::kExitButton,
       text::kExitHint, "exit.svg"},
  }};
  // clang-format on
  for (const ButtonSpec& entry : buttons) {
    auto* button = Make<QToolButton>(parents[entry.parent], entry.name, entry.geometry);
    button->setText(entry.text);
    button->setToolTip(entry.hint);
    button->setIcon(QIcon(Picture(entry.picture, {32, 32})));
    button->setIconSize({32, 32});
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFont(MakeFont(kControlFont));
    button->setEnabled(entry.member == &TMainWindow::SB_exit_);
    this->*entry.member = button;
  }

  DisplayCombo_ = Make<QComboBox>(parents[CurDisplay_Box], "DisplayCombo", {6, 18, 96, 21});
  DisplayCombo_->setEditable(true);
  DisplayCombo_->setInsertPolicy(QComboBox::NoInsert);
  DisplayCombo_->setCompleter(nullptr);  // typed text stays as typed
  DisplayCombo_->addItems({text::kFromFile, text::kFromChip});
  DisplayCombo_->setCurrentIndex(-1);
  DisplayCombo_->setEditText(text::kFromFile);
  DisplayCombo_->setFont(MakeFont(kControlFont));
  DisplayCombo_->setContextMenuPolicy(Qt::NoContextMenu);
  DisplayCombo_->lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
  DisplayCombo_->setEnabled(false);

  StringGrid1_ = Make<QTableWidget>(this, "StringGrid1", {112, 5, 535, 306});
  ScrollBar1_ = Make<QScrollBar>(this, "ScrollBar1", {646, 6, 16, 303});
  ScrollBar1_->setOrientation(Qt::Vertical);
  ScrollBar1_->setSingleStep(1);
  ScrollBar1_->setPageStep(1);  // a click beside the thumb moves one position, as an arrow does
  ScrollBar1_->setFocusPolicy(Qt::StrongFocus);

  Panel1_ = Make<BorderedPanel>(this, "Panel1", {668, 6, 108, 270});
  QPalette black = Panel1_->palette();
  black.setColor(QPalette::Window, Qt::black);
  Panel1_->setPalette(black);
  Panel1_->setAutoFillBackground(true);
  const std::array<std::tuple<QLabel * TMainWindow::*, const char*, const char*>, 2> sockets{{
      {&TMainWindow::Image1_, "Image1", "socket_empty.svg"},
      {&TMainWindow::Image2_, "Image2", "socket_chip.svg"},
  }};
  // Each picture is drawn when first shown: the chip's waits hidden until a chip answers, in
  // most runs for good.
  for (const auto& [member, name, picture] : sockets) {
    auto* image = Make<PictureLabel>(Panel1_, name, {3, 3, 98, 260});
    image->SetPicture(picture);
    image->setToolTip(text::kSocketHint);
    image->setCursor(Qt::PointingHandCursor);
    image->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(image, &QWidget::customContextMenuRequested, this,
            [this, image](const QPoint& position) { SocketMenuRequested(image, position); });
    this->*member = image;
  }
  Image2_->hide();

  for (auto [member, name] : {std::pair{&TMainWindow::IDEdit_, "IDEdit"},
                              std::pair{&TMainWindow::IDEdit_tmp_, "IDEdit_tmp"}}) {
    auto* edit = Make<QLineEdit>(this, name, {670, 278, 105, 21});
    edit->setMaxLength(kIdLength);
    edit->setText(text::kNoId);
    edit->setFont(MakeFont(kIdFont));
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    this->*member = edit;
  }
  IDEdit_tmp_->hide();
  IDEdit_tmp_->setFocusPolicy(Qt::NoFocus);
  IDEdit_tmp_->stackUnder(IDEdit_);

  auto* label1 = Make<QLabel>(this, "Label1", {670, 298, 53, 15});
  label1->setText(text::kChecksumLabel);
  label1->setFont(MakeFont(kChecksumLabelFont));
  ChecksumCaption_ = Make<QLabel>(this, "ChecksumCaption", {725, 298, 41, 15});
  ChecksumCaption_->setText(text::kNoChecksum);
  ChecksumCaption_->setFont(MakeFont(kChecksumFont));

  BuildStatusBar();
  BuildMenu();

  // The file dialogs are made when first used (RunOpenDialog, RunSaveDialog): nothing of them
  // shows at start, and making one costs about as much as the whole window.
  Timer1_ = MakeTimer(this, "Timer1", 100, false);
  // The splash stays up 5000 ms to the tick; a coarse timer may be 5% off.
  Timer1_->setTimerType(Qt::PreciseTimer);
  Timer2_ = MakeTimer(this, "Timer2", 500, true);

  setTabOrder(DisplayCombo_, IDEdit_);
  setTabOrder(IDEdit_, StringGrid1_);
  setTabOrder(StringGrid1_, ScrollBar1_);

  ConnectEvents();
}

void TMainWindow::BuildStatusBar() {
  auto* bar = Make<QWidget>(this, "StatusBar1", {0, 311, kClientSize.width(), 19});
  for (std::size_t i = 0; i < kPanels.size(); ++i) {
    const PanelSpec& entry = kPanels[i];
    const int width = entry.width != 0 ? entry.width : bar->width() - entry.left;
    auto* panel = Make<ElidingLabel>(bar, "", {entry.left, 0, width, bar->height()});
    panel->setObjectName(QStringLiteral("Panel%1").arg(i));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAlignment(entry.alignment);
    panel->setIndent(2);
    panel->setFont(MakeFont(kStatusFont));
    panel->SetFullText(entry.text);
    panels_[i] = panel;
  }
}

void TMainWindow::BuildMenu() {
  PopupMenu1_ = new QMenu(this);
  PopupMenu1_->setObjectName("PopupMenu1");
  for (std::size_t i = 0; i < kMenu.size(); ++i) {
    const MenuSpec& entry = kMenu[i];
    QAction* item = PopupMenu1_->addAction(entry.caption);
    item->setObjectName(entry.name);
    item->setEnabled(entry.enabled);
    item->setCheckable(entry.checkable);
    connect(item, &QAction::triggered, this, [this, item, handler = entry.handler] {
      // The handler sets the check mark itself; undo the menu's own toggle first.
      if (item->isCheckable()) item->setChecked(!item->isChecked());
      Act(handler);
    });
    items_[i] = item;
  }
}

void TMainWindow::BuildGrid() {
  QTableWidget& grid = *StringGrid1_;
  grid.setColumnCount(static_cast<int>(kGridColumnWidths.size()));
  grid.setRowCount(kGridRows);
  grid.horizontalHeader()->hide();
  grid.verticalHeader()->hide();
  grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid.setSelectionMode(QAbstractItemView::SingleSelection);
  grid.setTabKeyNavigation(false);
  grid.setWordWrap(false);
  grid.setContextMenuPolicy(Qt::NoContextMenu);
  grid.setFont(MakeFont({Face::Mono, 13}));
  for (QHeaderView* header : {grid.horizontalHeader(), grid.verticalHeader()}) {
    header->setMinimumSectionSize(kGridLine);
    header->setSectionResizeMode(QHeaderView::Fixed);
  }
  grid.verticalHeader()->setDefaultSectionSize(kGridRowHeight + kGridLine);
  for (int row = 0; row < grid.rowCount(); ++row) {
    for (int column = 0; column < grid.columnCount(); ++column) {
      auto* cell = new QTableWidgetItem;
      const bool fixed = row == 0 || column == 0;
      cell->setBackground(fixed ? kWindowColour : QColor(Qt::white));
      cell->setFlags(fixed ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      grid.setItem(row, column, cell);
    }
  }
  grid.viewport()->installEventFilter(this);
  // The current cell stands on a data cell, as a string grid's does: the
  // first one to begin with, and never on the fixed row or column, whichever
  // key or click would move it there.
  grid.setCurrentCell(1, 1, QItemSelectionModel::NoUpdate);
  connect(&grid, &QTableWidget::currentCellChanged, this, [grid = &grid](int row, int column) {
    if (row == 0 || column == 0) {
      grid->setCurrentCell(std::max(row, 1), std::max(column, 1), QItemSelectionModel::NoUpdate);
    }
  });

  // The fixed layout: widths, the header row, the address labels.
  grid.setRowHeight(0, kGridFixedRowHeight + kGridLine);
  for (int column = 0; column < grid.columnCount(); ++column) {
    grid.setColumnWidth(column, kGridColumnWidths[column] + kGridLine);
    grid.item(0, column)->setText(ToQ(GridColumnTitle(column, grid.columnCount())));
  }
  for (int row = 1; row < grid.rowCount(); ++row) {
    grid.item(row, 0)->setText(ToQ(GridFirstAddressText(row - 1, grid.columnCount())));
  }
}

}  // namespace tessil
