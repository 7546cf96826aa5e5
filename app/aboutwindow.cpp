/*
 * Fills the form with the version and the licence text once, when the dialog is made, and frees
 * the form object with the dialog.
 */
#include "aboutwindow.h"
#include "ui_aboutwindow.h"

#include "appresources.h"

// Shown as HTML, so the angle brackets round the address are entities; bare ones would be read as
// a tag.
static const char licenceNotice[]
    = "<p>Crateforge - packages Qt projects as flatpak bundles.<br>"
      "Copyright (C) 2026 The Crateforge developers</p>"
      "<p>This program is free software: you can redistribute it and/or modify it under the "
      "terms of the GNU General Public License as published by the Free Software Foundation, "
      "either version 3 of the License, or (at your option) any later version.</p>"
      "<p>This program is distributed in the hope that it will be useful, but WITHOUT ANY "
      "WARRANTY; without even the implied warranty of MERCHANTABILITY or FITNESS FOR A "
      "PARTICULAR PURPOSE. See the GNU General Public License for more details.</p>"
      "<p>You should have received a copy of the GNU General Public License along with this "
      "program. If not, see &lt;https://www.gnu.org/licenses/&gt;.</p>";

AboutWindow::AboutWindow(QWidget *parent)
    : QDialog(parent)
    , ui(nullptr)
{
    // Comes before setupUi(), so that icons the form names are registered when its widgets are
    // made.
    initAppResources();
    ui = new Ui::AboutWindow;
    ui->setupUi(this);
    // Freezes the size that setupUi() has just given.
    setFixedSize(width(), height());
    ui->labelVersion->setText(QStringLiteral("Ver: " CF_VERSION));
    ui->textAbout->setHtml(QCoreApplication::translate("AboutWindow", licenceNotice));
}

AboutWindow::~AboutWindow()
{
    delete ui;
}
