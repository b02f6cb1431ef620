// A field editor of a folder path, with a folder chooser.
#pragma once

#include "prefs/StringButtonFieldEditor.h"

namespace prefs {

class DirectoryFieldEditor : public StringButtonFieldEditor {
    Q_OBJECT

public:
    using StringButtonFieldEditor::StringButtonFieldEditor;

protected:
    QString changePressed() override;
};

} // namespace prefs
