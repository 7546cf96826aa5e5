#ifndef HIGHDPI_H
#define HIGHDPI_H

// Turns on Qt's automatic high-DPI scaling unless the user has chosen a scale factor
// through the environment. Must run before the application object is created.
void applyHighDpiRule();

#endif // HIGHDPI_H
