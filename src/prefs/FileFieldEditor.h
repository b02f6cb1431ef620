// A field editor of a file path, with a file chooser. With absolute paths
// enforced, a value that is not empty must be an absolute path.
#pragma once

#include "prefs/StringButtonFieldEditor.h"

namespace prefs {

class FileFieldEditor : public StringButtonFieldEditor {
    Q_OBJECT

public:
    FileFieldEditor(std::string preferenceName, const QString& labelText, bool enforceAbsolute,
                    QWidget* parent);

    bool isValid() const override;
    QString errorMessage() const override;

protected:
    QString changePressed() override;

private:
    bool enforceAbsolute_;
};

} // namespace prefs
