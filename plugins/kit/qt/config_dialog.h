// The configuration-bits dialog: one drop-down list per named setting of the part (from its
// gputils header), or, without the header, one field per implemented configuration byte.
#pragma once

#include <optional>
#include <string_view>

#include "plugins/kit/core/ui.h"

class QWidget;

namespace tessil::kit::qt {

// Modal, parented to `parent`, named `<name>Config`; each list is named after its setting
// ("OSC"), each byte field after its register ("CONFIG1H"). The edited bytes, or nullopt when
// cancelled or when there is no QApplication.
std::optional<ConfigBytes> EditConfig(QWidget* parent, std::string_view name,
                                      const ConfigForm& form);

}  // namespace tessil::kit::qt
