// The program's pictures, drawn rather than stored, under their resource numbers.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace cfg {

enum ResourceId {
    kIconProgram = 128,     // the program's icon
    kBitmapMain = 129,      // the strip on the main window's left side
    kBitmapDirectory = 152, // the picture of the library directory dialog
    kIconAttention = 155,   // the advanced settings' banner
    kIconExamples = 158,    // the address examples' banner
};

QPixmap resourcePixmap(int id);
QIcon programIcon();

} // namespace cfg
