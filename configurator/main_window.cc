/*
 * Lets the user edit the channels and driver settings of one numbered .INT file and write them
 * back. initialize() has to succeed first: it loads the document, brings up the communication
 * library and fills the controls. After that m_document holds the data and the window mirrors it:
 * takeControls() copies the checkboxes and the directory field into the document, showValues()
 * copies them back. Channel handlers find their entry through the selected row, change it in the
 * document and refresh the row. Opening another file, changing the settings and leaving pass
 * through mayDiscardChanges(), which may save first.
 */
#include "configurator/main_window.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTreeWidgetItem>

#include "configurator/channel_list.h"
#include "configurator/channel_reports.h"
#include "configurator/channel_view.h"
#include "configurator/dialogs.h"
#include "configurator/error_settings.h"
#include "configurator/help.h"
#include "configurator/resources.h"
#include "configurator/widgets/prompter.h"
#include "configurator/widgets/rich_text_label.h"
#include "platform/filesystem.h"
#include "schema/config_schema.h"
#include "tmx.h"
#include "ui_main_window.h"

namespace {

const QColor kBannerBackground(230, 225, 210);
const QColor kBannerText(100, 100, 100);
const QColor kLinkColour(120, 120, 190);

// Latin-1 maps each byte to one character, so document text reaches the screen without loss; on
// the way back, characters beyond U+00FF cannot be kept. The local() pair below uses the system's
// 8-bit encoding instead and serves directories and messages. Mixing the pairs garbles non-ASCII
// text.
QString latin1(const std::string &text) { return QString::fromLatin1(text.data(), static_cast<int>(text.size())); }
std::string latin1(const QString &text) { return text.toLatin1().toStdString(); }
QString local(const std::string &text) { return QString::fromLocal8Bit(text.data(), static_cast<int>(text.size())); }
std::string local(const QString &text) { return text.toLocal8Bit().toStdString(); }

// There is no default label, so a compiler can warn when an enumerator is added without a case
// here. None leaves the switch and shares the final return.
CPrompter::Icon promptIcon(cfg::MessageIcon icon) {
    switch (icon) {
    case cfg::MessageIcon::Information: return CPrompter::Icon::Information;
    case cfg::MessageIcon::Warning: return CPrompter::Icon::Warning;
    case cfg::MessageIcon::Question: return CPrompter::Icon::Question;
    case cfg::MessageIcon::None: break;
    }
    return CPrompter::Icon::None;
}

constexpr char kRestartMessage[] =
    "Please restart application. \nApplication needs to be restarted so new settings can take effect.";

// The file name as messages show it, padded to at least two digits: driver 7 gives KDXLMR07.INT,
// driver 123 keeps its three digits. onOpen() takes the name it tests from
// kdx::config::fileName(), so the two have to agree.
QString fileText(int driverNumber) { return QStringLiteral("KDXLMR%1.INT").arg(driverNumber, 2, 10, QLatin1Char('0')); }

} // namespace

CConfiguratorDlg::CConfiguratorDlg(QWidget *parent) : QDialog(parent), m_ui(std::make_unique<Ui::CConfiguratorDlg>()) {
    // Creates the child widgets; setUpControls() dereferences them and so has to come second.
    m_ui->setupUi(this);
    setUpControls();
}

CConfiguratorDlg::~CConfiguratorDlg() {
    // The body runs before the members are destroyed, so the help window is closed and the library
    // released while the document and the widgets still exist.
    CHelpWindow::closeHelp();
    m_library.release();
}

void CConfiguratorDlg::setUpControls() {
    setWindowIcon(cfg::programIcon());
    // The size the window was laid out for, on screens smaller than that the screen.
    QSize size(1100, 700);
    // boundedTo() limits width and height separately: with 1024 x 728 available, the window
    // becomes 1024 x 700.
    if (const QScreen *screen = this->screen()) size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
    m_ui->sideBitmap->setPixmap(cfg::resourcePixmap(cfg::kBitmapMain));
    m_ui->channelList->createColumns();

    // The window menu's About item lives in the window's context menu here.
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    auto *about = new QAction(QStringLiteral("&About KeloDriverConfigurator..."), this);
    about->setObjectName(QStringLiteral("aboutAction"));
    connect(about, &QAction::triggered, this, [this]() { onCommand(kCommandAbout); });
    auto *help = new QAction(QStringLiteral("&Help"), this);
    help->setObjectName(QStringLiteral("helpAction"));
    help->setShortcut(QKeySequence::HelpContents);
    connect(help, &QAction::triggered, this, [this]() { onCommand(kCommandHelp); });
    // Adding the actions to the window does two jobs: it makes the help shortcut work, and it
    // supplies the context menu, which ActionsContextMenu builds from these actions in the order
    // they are added.
    addAction(help);
    addAction(separator);
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    // The accelerator table: one entry.
    auto *advanced = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), this);
    connect(advanced, &QShortcut::activated, this, [this]() { onCommand(kCommandAdvancedSettings); });

    Ui::CConfiguratorDlg &ui = *m_ui;
    connect(ui.channelList, &CChannelList::clickedInList, this, &CConfiguratorDlg::onListClicked);
    // The lambda drops the signal's item and column; onModify() works on the selected row, just as
    // it does for the button.
    connect(ui.channelList, &QTreeWidget::itemDoubleClicked, this, [this]() { onModify(); });
    connect(ui.addButton, &QPushButton::clicked, this, &CConfiguratorDlg::onAdd);
    connect(ui.modifyButton, &QPushButton::clicked, this, &CConfiguratorDlg::onModify);
    connect(ui.removeButton, &QPushButton::clicked, this, &CConfiguratorDlg::onRemove);
    connect(ui.referenceButton, &QPushButton::clicked, this, &CConfiguratorDlg::onReference);
    connect(ui.modemButton, &QPushButton::clicked, this, &CConfiguratorDlg::onModem);
    connect(ui.commentButton, &QPushButton::clicked, this, &CConfiguratorDlg::onComment);
    connect(ui.testButton, &QPushButton::clicked, this, &CConfiguratorDlg::onTestConnection);
    connect(ui.openButton, &QPushButton::clicked, this, &CConfiguratorDlg::onOpen);
    connect(ui.saveButton, &QPushButton::clicked, this, &CConfiguratorDlg::onSave);
    connect(ui.saveAsButton, &QPushButton::clicked, this, &CConfiguratorDlg::onSaveAs);
    connect(ui.settingsButton, &QPushButton::clicked, this, &CConfiguratorDlg::onSettings);
    connect(ui.aboutButton, &QPushButton::clicked, this, [this]() { onCommand(kCommandAbout); });
    connect(ui.helpButton, &QPushButton::clicked, this, [this]() { onCommand(kCommandHelp); });
    connect(ui.exitButton, &QPushButton::clicked, this, &CConfiguratorDlg::reject);
    connect(ui.browse, &QPushButton::clicked, this, &CConfiguratorDlg::onBrowse);
    // clicked() reports user action and stays silent on setChecked(), so showValues() can set
    // these boxes without running the handlers. The document takes the new state first because the
    // example is built from it.
    connect(ui.singleReference, &QCheckBox::clicked, this, [this]() {
        takeControls();
        updateExample();
    });
    connect(ui.longAddressing, &QCheckBox::clicked, this, [this]() {
        takeControls();
        updateExample();
    });
    // updateDirectoryControls() reads the flag from the document, not from the radio button, so
    // the flag is set before the call. The same holds for the other radio button.
    connect(ui.specifiedDirectory, &QRadioButton::clicked, this, [this]() {
        m_document.setHasLibraryDirectory(true);
        updateDirectoryControls();
    });
    connect(ui.detectDirectory, &QRadioButton::clicked, this, [this]() {
        m_document.setHasLibraryDirectory(false);
        updateDirectoryControls();
    });
}

bool CConfiguratorDlg::initialize() {
    Ui::CConfiguratorDlg &ui = *m_ui;
    ui.banner->setTitle(QStringLiteral("KeloDriverConfigurator"));
    ui.banner->setDescription(QStringLiteral(
        "Kelo-Marten TMX family of PLC's. KELO OLAN or R4 Protocols via serial line, modem and TCP/IP supported. "
        "Here You can set communication channels and define other specific driver initialization settings."));
    ui.banner->setLeftMargin(10);
    ui.banner->setBackgroundColour(kBannerBackground);
    ui.banner->setTextColour(kBannerText);

    // The link text below has to use the name registered here after "app:". A click then arrives
    // in event() as kMessageMoreExamples.
    ui.moreExamples->registerCommand(this, kMessageMoreExamples, 1, QStringLiteral("WM_APP_COMMAND_MORE_EXAMPLES"));
    ui.moreExamples->setText(
        QStringLiteral("<a href=\"app:WM_APP_COMMAND_MORE_EXAMPLES\"><u>More examples...</u></a>"));
    ui.moreExamples->setTextColour(kLinkColour);
    updateExample();

    m_settings = std::make_unique<cfg::ConfiguratorSettings>(platform::currentDirectory());
    m_libraryDirectory = m_settings->libraryDirectory();

    const std::optional<int> found = cfg::findConfigurationFile();
    // Without a configuration file the document starts as driver 1 but is marked as having no
    // known file, so the first Save goes to onSaveAs() and asks for a number.
    m_document.setDriverNumber(found.value_or(1));
    m_document.setFileKnown(found.has_value());
    // Gets the optional itself rather than the fallback number 1, so the title can tell that no
    // file was found. setTitle() later passes the document's number.
    setWindowTitle(QString::fromStdString(cfg::windowTitle(found)));

    m_document.Load();
    fillList();

    // Noted before the library loop, which receives it, and made current again once the loop is
    // done.
    m_startDirectory = platform::currentDirectory();
    // The window passes itself as the StartupHost, so the loop's questions come back through
    // message() and chooseLibraryDirectory(). The base is private, which makes this conversion
    // possible only inside the class. A result other than Ready makes main() return without
    // showing the window.
    if (cfg::runLibraryLoop(m_library, m_libraryDirectory, m_startDirectory, *m_settings, *this) !=
        cfg::StartupResult::Ready) {
        return false;
    }

    // Whatever directory the loop made current, the steps from here on run in the one the program
    // started from.
    platform::setCurrentDirectory(m_startDirectory);
    const auto getSetup = m_library.dllFunction<TmxGetChannelSetupFunction>("TmxGetChannelSetup");
    if (getSetup == nullptr) {
        CPrompter::show(this, QStringLiteral("Can't load TmxGetChannelSetup()"));
        return false;
    }
    // Hands the library the template that onAdd() later offers in the connection dialog. It has to
    // happen before markUnchanged() below.
    getSetup("Olan", &m_document.newChannelTemplate());
    // When the configuration names no directory, the one from the settings goes into the document,
    // so showValues() has a path for the field.
    if (!m_document.hasLibraryDirectory()) m_document.setLibraryDirectory(m_libraryDirectory);
    setChannelButtons(false, false);
    showValues();
    // Comes last, so that what start-up itself wrote into the document does not count as a change
    // and closing an untouched window asks nothing.
    m_document.markUnchanged();
    return true;
}

// ---- start-up host ------------------------------------------------------------------------------

int CConfiguratorDlg::message(const std::string &text, cfg::MessageIcon icon, cfg::MessageButtons buttons,
                              int defaultAnswer) {
    // The prompter's answer and the default answer pass through as plain numbers, without
    // translation. A button set other than YesNo is shown as a single OK.
    return CPrompter::show(this, local(text), promptIcon(icon),
                           buttons == cfg::MessageButtons::YesNo ? CPrompter::Buttons::YesNo : CPrompter::Buttons::Ok,
                           defaultAnswer);
}

bool CConfiguratorDlg::chooseLibraryDirectory(std::string &directory) {
    CDirectoryDlg dialog(this);
    // On cancel the caller's string is left as it was, and false is the only sign of it.
    if (dialog.exec() != QDialog::Accepted) return false;
    directory = local(dialog.directory());
    return true;
}

// ---- controls and document ------------------------------------------------------------------

void CConfiguratorDlg::takeControls() {
    // The controls win here: a value changed in the document but not yet shown is overwritten by
    // the old one on screen. Code that changes one of these four values therefore calls
    // showValues() before the next takeControls(), as onBrowse() does. The directory text is taken
    // even while its field is disabled.
    Ui::CConfiguratorDlg &ui = *m_ui;
    m_document.setSingleReferenceChar(ui.singleReference->isChecked());
    m_document.setLongAddressing(ui.longAddressing->isChecked());
    m_document.setHasLibraryDirectory(ui.specifiedDirectory->isChecked());
    m_document.setLibraryDirectory(local(ui.directory->text()));
}

void CConfiguratorDlg::showValues() {
    Ui::CConfiguratorDlg &ui = *m_ui;
    // Typed text that takeControls() has not yet collected is lost here, so handlers that end in
    // showValues() start with takeControls().
    ui.singleReference->setChecked(m_document.singleReferenceChar());
    ui.longAddressing->setChecked(m_document.longAddressing());
    ui.specifiedDirectory->setChecked(m_document.hasLibraryDirectory());
    ui.detectDirectory->setChecked(!m_document.hasLibraryDirectory());
    ui.directory->setText(local(m_document.libraryDirectory()));
    updateDirectoryControls();
}

void CConfiguratorDlg::updateDirectoryControls() {
    const bool specified = m_document.hasLibraryDirectory();
    m_ui->directory->setEnabled(specified);
    m_ui->browse->setEnabled(specified);
}

void CConfiguratorDlg::updateExample() {
    // m_selectedChannel keeps its last number after a channel is removed, so it counts only while
    // a row is selected. Otherwise -1 asks for an example without a channel.
    const int channel = selectedRow() != nullptr ? m_selectedChannel : -1;
    m_ui->example->setText(latin1(cfg::exampleMarkup(m_document, channel)));
}

void CConfiguratorDlg::setTitle() {
    setWindowTitle(QString::fromStdString(cfg::windowTitle(m_document.driverNumber())));
}

void CConfiguratorDlg::fillList() {
    Ui::CConfiguratorDlg &ui = *m_ui;
    ui.specifiedDirectory->setChecked(m_document.hasLibraryDirectory());
    ui.detectDirectory->setChecked(!m_document.hasLibraryDirectory());
    updateDirectoryControls();
    // Drops the old rows, and the selection with them, then inserts the defined channels in
    // ascending number order. Undefined entries get no row, so a row's position is not its channel
    // number: with channels 0 and 5 defined, the second row is channel 5.
    ui.channelList->clear();
    for (int number = 0; number < cfg::kChannelCount; ++number) {
        if (!m_document.channel(number).defined()) continue;
        buildRow(ui.channelList->insertRow(number), number);
    }
    showValues();
}

void CConfiguratorDlg::buildRow(QTreeWidgetItem *row, int number) {
    // Reads from the document, so callers store their changes in the entry before they rebuild the
    // row.
    m_ui->channelList->setRowTexts(row, cfg::channelRow(number, m_document.channel(number)));
}

void CConfiguratorDlg::setChannelButtons(bool enabled, bool modem) {
    Ui::CConfiguratorDlg &ui = *m_ui;
    // The modem button is left out of this group because it needs a second condition: a selected
    // channel whose setup uses a modem.
    for (QPushButton *button :
         {ui.testButton, ui.removeButton, ui.modifyButton, ui.referenceButton, ui.commentButton}) {
        button->setEnabled(enabled);
    }
    ui.modemButton->setEnabled(enabled && modem);
}

QTreeWidgetItem *CConfiguratorDlg::selectedRow() const { return m_ui->channelList->selectedRow(); }

std::optional<CConfiguratorDlg::SelectedEntry> CConfiguratorDlg::selectedEntry() const {
    QTreeWidgetItem *row = selectedRow();
    if (row == nullptr) return std::nullopt;
    const int number = CChannelList::numberOf(row);
    // Lets callers index the document without a check of their own: an empty result covers both no
    // selection and a row whose number lies outside the channel table.
    if (!cfg::ConfigurationDocument::validChannel(number)) return std::nullopt;
    return SelectedEntry{row, number};
}

void *CConfiguratorDlg::nativeOwner() const {
    // winId() gives the window a native handle if it has none yet. The library's connection dialog
    // takes that handle as its owner.
    return reinterpret_cast<void *>(static_cast<quintptr>(const_cast<CConfiguratorDlg *>(this)->winId()));
}

// ---- commands -----------------------------------------------------------------------------------

void CConfiguratorDlg::onCommand(int id) {
    switch (id) {
    case kCommandAbout: onAbout(); break;
    case kCommandAdvancedSettings: onAdvancedSettings(); break;
    case kCommandHelp: showHelpTopic(QStringLiteral("main"), this); break;
    default: break;
    }
}

bool CConfiguratorDlg::event(QEvent *event) {
    // The type test makes the cast below valid. An application command with another message is
    // also reported as handled and does not reach QDialog.
    if (event->type() == CAppCommandEvent::eventType()) {
        const auto *command = static_cast<CAppCommandEvent *>(event);
        if (command->message() == kMessageMoreExamples) onMoreExamples();
        return true;
    }
    return QDialog::event(event);
}

void CConfiguratorDlg::onListClicked() {
    // The directory field has no signal of its own connected here, so its text is collected now;
    // showValues() at the end would otherwise put the old path back.
    takeControls();
    QTreeWidgetItem *row = selectedRow();
    if (row == nullptr) {
        setChannelButtons(false, false);
        return;
    }
    const int number = CChannelList::numberOf(row);
    setChannelButtons(true, m_document.channel(number).setup().useModem != 0);
    // Set before updateExample(), which reads it.
    m_selectedChannel = number;
    updateExample();
    showValues();
}

void CConfiguratorDlg::onAdd() {
    takeControls();
    // Checked before the dialog opens, so that nobody fills in a connection for which there is no
    // room. A negative result means the table is full.
    if (m_document.FindFreeChannel() < 0) {
        CPrompter::show(
            this, QStringLiteral("All 256 channels are defined.\nPlease remove a channel before adding another one."),
            CPrompter::Icon::Warning);
        return;
    }
    const auto dialog = m_library.usrFunction<TmxConnectionDialogFunction>("TmxConnectionDialog");
    if (dialog == nullptr) {
        CPrompter::show(this, QStringLiteral("Can't load TmxConnectionDialog()"));
        return;
    }
    // The template keeps what the library leaves in it, so the next channel starts from it.
    if (dialog(nativeOwner(), &m_document.newChannelTemplate()) != 1) return;

    const int number = m_document.FindFreeChannel();
    // The free number and the free reference are both looked up before the entry is marked as
    // defined, while the new channel does not yet count as taken.
    const char reference = m_document.FindFreeReference();
    cfg::ConfigChannel &entry = m_document.channel(number);
    entry.setDefined(true);
    entry.setReferenceChar(reference);
    // Copies the template as the dialog left it. The comment is not set here; onRemove() and
    // onReference() clear it when they give up a channel, so a reused number starts without the
    // old text.
    entry.setup() = m_document.newChannelTemplate();
    entry.setDefaultModemOptions();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    QTreeWidgetItem *row = m_ui->channelList->insertRow(number);
    buildRow(row, number);
    QApplication::restoreOverrideCursor();
    // The new channel is the one worked on next: selected and in view, as a click would leave it.
    m_ui->channelList->setCurrentItem(row);
    m_ui->channelList->scrollToItem(row);
    // Does what a click would do: enables the buttons for the new channel, records it in
    // m_selectedChannel and builds its example.
    onListClicked();
}

void CConfiguratorDlg::onModify() {
    const std::optional<SelectedEntry> selected = selectedEntry();
    if (!selected) return;
    const auto [row, number] = *selected;
    const auto dialog = m_library.usrFunction<TmxConnectionDialogFunction>("TmxConnectionDialog");
    if (dialog == nullptr) {
        CPrompter::show(this, QStringLiteral("Can't load TmxConnectionDialog()"));
        return;
    }
    // The library edits a copy: a cancelled dialog leaves the entry exactly as it was.
    TmxChannelSetup setup = m_document.channel(number).setup();
    // 1 is the one result that counts as accepted; with another the copy is dropped.
    if (dialog(nativeOwner(), &setup) != 1) return;
    cfg::ConfigChannel &entry = m_document.channel(number);
    entry.setup() = setup;
    entry.setDefined(true);
    // Empties the columns that depend on the setup, so that text of the former connection cannot
    // stay in one that buildRow() leaves alone.
    CChannelList::clearColumns(row, cfg::ColumnReference, cfg::ColumnIpAddress);
    buildRow(row, number);
}

void CConfiguratorDlg::onRemove() {
    QTreeWidgetItem *row = selectedRow();
    if (row == nullptr) return;
    // Read before the delete, because the number comes from the row itself. Deleting the item also
    // takes it out of the tree.
    const int number = CChannelList::numberOf(row);
    delete row;
    // Removing a row can make a neighbour the current one. Clearing both selection and current
    // item keeps the next command from acting on a channel the user did not pick.
    m_ui->channelList->clearSelection();
    m_ui->channelList->setCurrentItem(nullptr);
    if (cfg::ConfigurationDocument::validChannel(number)) {
        cfg::ConfigChannel &entry = m_document.channel(number);
        entry.setDefined(false);
        entry.setComment({});
    }
    // No row is selected any more: nothing is left for the channel buttons to act on, and the
    // example names no channel.
    setChannelButtons(false, false);
    updateExample();
}

void CConfiguratorDlg::onReference() {
    const std::optional<SelectedEntry> selected = selectedEntry();
    if (!selected) return;
    const auto [row, number] = *selected;
    const QString shown = row->text(cfg::ColumnReference);
    // An empty cell is passed on as a null character, since front() must not be called on an empty
    // string.
    const char current = shown.isEmpty() ? '\0' : shown.front().toLatin1();
    CReferenceDlg dialog(number, current, m_document.channel(number).setup().olanStation, this);
    if (dialog.exec() != QDialog::Accepted) return;

    const int wanted = dialog.number();
    const char reference = dialog.reference();
    // Both conflict checks finish before the row or the document changes, so a refusal leaves
    // everything as it was. Keeping the channel's own number is no conflict.
    if (wanted != number && m_document.channel(wanted).defined()) {
        CPrompter::show(this, QStringLiteral("Channel number already used.\nPlease choose another one."));
        return;
    }
    for (int other = 0; other < cfg::kChannelCount; ++other) {
        const cfg::ConfigChannel &entry = m_document.channel(other);
        if (!entry.defined() || entry.referenceChar() != reference) continue;
        // The first defined channel with the wanted reference decides: if it is another channel
        // the change is refused, if it is this one it simply keeps its reference.
        if (other != number) {
            CPrompter::show(this, QStringLiteral("Reference number already used.\nPlease choose another one."));
            return;
        }
        break;
    }

    row->setText(cfg::ColumnChannel, QString::fromStdString(cfg::channelText(wanted)));
    row->setText(cfg::ColumnReference, latin1(cfg::referenceText(reference)));
    if (wanted != number) {
        // The entry is copied before the old one is cleared. Moving channel 3 to 7 copies entry 3
        // with its setup and comment to 7, then marks 3 as undefined and empties its comment, and
        // the reference chosen in the dialog goes to 7.
        m_document.channel(wanted) = m_document.channel(number);
        m_document.channel(wanted).setDefined(true);
        cfg::ConfigChannel &old = m_document.channel(number);
        old.setDefined(false);
        old.setComment({});
    }
    m_document.channel(wanted).setReferenceChar(reference);
    // A new number can belong elsewhere in the list, so the rows are put in order again.
    // m_selectedChannel follows the move, or the example would still describe the old number.
    m_ui->channelList->sortItems(cfg::ColumnChannel, Qt::AscendingOrder);
    m_selectedChannel = wanted;
    updateExample();
}

void CConfiguratorDlg::onModem() {
    const std::optional<SelectedEntry> selected = selectedEntry();
    if (!selected) return;
    cfg::ConfigChannel &entry = m_document.channel(selected->number);
    CModemDlg dialog(entry.modemSample(), entry.modemIncomingCallSample(), entry.modemClockSync(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    // The casts keep 16 bits, so the dialog's values have to lie between 0 and 65535.
    entry.setModemSample(static_cast<std::uint16_t>(dialog.sample()));
    entry.setModemIncomingCallSample(static_cast<std::uint16_t>(dialog.incomingCall()));
    entry.setModemClockSync(static_cast<std::uint16_t>(dialog.clockSync()));
}

void CConfiguratorDlg::onComment() {
    const std::optional<SelectedEntry> selected = selectedEntry();
    if (!selected) return;
    cfg::ConfigChannel &entry = m_document.channel(selected->number);
    CCommentDlg dialog(latin1(entry.comment()), this);
    if (dialog.exec() != QDialog::Accepted) return;
    entry.setComment(latin1(dialog.comment()));
    // Reads the comment back from the entry, so the row shows the text as it was stored, after the
    // conversion to Latin-1.
    selected->row->setText(cfg::ColumnComment, latin1(entry.comment()));
}

void CConfiguratorDlg::onAdvancedSettings() {
    CAdvancedSettingsDlg dialog(m_document.errorHandlingEnabled(), m_document.errorTable(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    m_document.setErrorHandlingEnabled(dialog.errorHandling());
}

void CConfiguratorDlg::onTestConnection() {
    const std::optional<SelectedEntry> selected = selectedEntry();
    if (!selected) return;
    // Tests the setup held in the document, so edits not yet saved are included.
    CTestConnectionDlg dialog(m_document.channel(selected->number).setup(), m_library, this);
    dialog.exec();
}

void CConfiguratorDlg::onMoreExamples() {
    if (selectedRow() == nullptr) {
        CPrompter::show(this, QStringLiteral("First please select some channel on the list."),
                        CPrompter::Icon::Warning);
        return;
    }
    CExamplesDlg dialog(cfg::addressExamples(m_document, m_selectedChannel), this);
    dialog.exec();
}

bool CConfiguratorDlg::mayDiscardChanges() {
    // Collects the controls first, so that a directory just typed counts as a change.
    takeControls();
    if (!m_document.hasChanges()) return true;
    const int answer =
        CPrompter::show(this, QStringLiteral("Save changes to %1?").arg(fileText(m_document.driverNumber())),
                        CPrompter::Icon::Question, CPrompter::Buttons::YesNoCancel, CPrompter::Yes);
    // After Yes, the outcome of the save decides: a cancelled number dialog or a failed write
    // returns false and stops the caller. Cancel also returns false, being neither Yes nor No.
    if (answer == CPrompter::Yes) return onSave();
    return answer == CPrompter::No;
}

void CConfiguratorDlg::reject() {
    // Exit, Escape and the window's close button all end here.
    if (!mayDiscardChanges()) return;
    QDialog::reject();
}

void CConfiguratorDlg::onOpen() {
    if (!mayDiscardChanges()) return;
    CDriverNumberDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    const int number = dialog.number();
    const std::string file = kdx::config::fileName(static_cast<std::uint32_t>(number));
    // Tested before the document is touched, so a file that cannot be opened leaves the current
    // configuration in place.
    if (!cfg::fileOpensForReading(file)) {
        CPrompter::show(this, QStringLiteral("Could not open file [%1]").arg(fileText(number)));
        return;
    }
    m_document.setDriverNumber(number);
    // Clears the channels of the previous file before Load(), so that none of them can remain
    // beside the new ones. The driver number is already set, as it also is before the load in
    // initialize().
    m_document.ResetChannels();
    m_document.Load();
    fillList();
    setTitle();
}

bool CConfiguratorDlg::onSave() {
    takeControls();
    if (!m_document.fileKnown()) return onSaveAs();
    return saveDocument();
}

bool CConfiguratorDlg::saveDocument() {
    takeControls();
    std::string reason;
    if (m_document.Save(&reason)) return true;
    // The two-argument arg() fills both places in one pass, so a percent sign in the reason is not
    // taken for a placeholder.
    CPrompter::show(
        this, QStringLiteral("Could not save file [%1]\n\n%2").arg(fileText(m_document.driverNumber()), local(reason)),
        CPrompter::Icon::Warning);
    return false;
}

bool CConfiguratorDlg::onSaveAs() {
    CDriverNumberDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted) return false;
    const int previous = m_document.driverNumber();
    // The number has to change before saving, because it selects the file. If driver 3 is saved as
    // 5 and the write fails, the message names file 5 and the document then returns to 3.
    m_document.setDriverNumber(dialog.number());
    if (!saveDocument()) {
        m_document.setDriverNumber(previous);
        return false;
    }
    // The document now has a file of its own: "Save" writes there without asking.
    m_document.setFileKnown(true);
    setTitle();
    return true;
}

void CConfiguratorDlg::onSettings() {
    CDirectoryDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    // The restart asked for next would lose what is not saved.
    if (!mayDiscardChanges()) return;
    // Stored only after the question about unsaved changes, so cancelling there keeps the old
    // directory. The loaded library is not exchanged here; the new path is for the next start.
    m_libraryDirectory = local(dialog.directory());
    m_settings->setLibraryDirectory(m_libraryDirectory);
    CPrompter::show(this, QString::fromLatin1(kRestartMessage), CPrompter::Icon::Information);
}

void CConfiguratorDlg::onBrowse() {
    // Makes a path just typed the chooser's starting folder, and keeps showValues() from undoing
    // what the other controls show. A cancelled chooser returns no folder and changes nothing.
    takeControls();
    if (const std::optional<QString> folder = CPrompter::current().chooseFolder(
            this, QStringLiteral("Set VektDll directory"), local(m_document.libraryDirectory()))) {
        m_document.setLibraryDirectory(local(*folder));
        showValues();
    }
}

void CConfiguratorDlg::onAbout() {
    CAboutDlg dialog(this);
    dialog.exec();
}
