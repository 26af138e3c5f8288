// The About dialog.
#include "taboutox.h"

#include "appicon.h"
#include "dialogform.h"
#include "linklabel.h"
#include "utils.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QRect>

namespace {

// Lays out a fixed-size dialog from constant positions and opens a web address when its link is
// clicked. The constructor builds most labels through three helpers: makeLabel and makeLink size
// to the text, makeWrappingLabel keeps the bounds it is given. The links share one handler,
// Label6Click, which takes the address from the clicked label's caption, so a caption is both what
// is shown and what is opened.
constexpr char kCaption[] = "About Orvanel Image Viewer";
constexpr QSize kClientSize(484, 352);
constexpr QPoint kScreenPos(274, 192);

constexpr char kTitleFontFamily[] = "Arial";
constexpr int kTitleFontHeight = 29;

// Labels that size themselves to their text are placed by their top-left
// corner; wrapping labels keep their designed bounds.
constexpr QPoint kImage1Pos(8, 16);
constexpr QPoint kLabel1Pos(168, 8);
constexpr QPoint kVersionLabelPos(168, 56);
constexpr QRect kLabel3Bounds(168, 80, 305, 57);
constexpr QPoint kLabel4Pos(8, 144);
constexpr QPoint kLabel5Pos(8, 168);
constexpr QPoint kLabel6Pos(160, 168);
constexpr QPoint kLabel7Pos(8, 192);
// The 33 pixels of height leave room for two lines in the 11-pixel dialog font; the label covers y
// 192 to 224.
constexpr QRect kLabel8Bounds(160, 192, 241, 33);
constexpr QPoint kLabel9Pos(8, 206);
constexpr QRect kLabel2Bounds(8, 240, 473, 41);
constexpr QPoint kLabel10Pos(8, 328);
constexpr QPoint kLabel11Pos(280, 328);

constexpr char kPicture[] = ":/dialogs/about.png";

constexpr char kTitle[] = "Orvanel Image Viewer";
constexpr char kVersionCaption[] = "Version: ";
constexpr char kAboutImages[] =
    "Planetary spacecraft send their pictures home line by line. NASA's Planetary Data System "
    "archives them, many as compressed PDS image files (.imq, .ibg). ORN opens these raw "
    "frames and shows them as they were taken.";
constexpr char kVisit[] = "You can visit the following web sites for more information:";
constexpr char kMissionsSite[] = "NASA's planetary missions:";
constexpr char kMissionsAddress[] = "https://science.nasa.gov/solar-system/";
constexpr char kVolumesSite[] = "Planetary data archive:";
// One space where the label breaks the address over its two lines; the
// click leaves it out.
constexpr char kVolumesAddress[] = "https://nssdc.gsfc.nasa.gov/planetary/ planetary_home.html";
constexpr char kVolumesNote[] = "(i.e. source for raw data)";
constexpr char kCredit[] =
    "ORN was written by the ORN developers, together with the batch converter orn-convert, "
    "to make browsing raw planetary images quicker: a whole directory at a glance as "
    "thumbnails, and every frame at full resolution with its label.";
constexpr char kArchiveSite[] = "More on the PDS and its data formats:";
constexpr char kArchiveAddress[] = "https://pds.nasa.gov/";

constexpr QChar kSpace(u' ');

QLabel* makeLabel(const char* caption, QPoint pos, QWidget* parent) {
    auto* label = new QLabel(QLatin1String(caption), parent);
    label->setTextFormat(Qt::PlainText);
    label->move(pos);
    // Measures the text in the font the label has now, inherited from its parent. Any later change
    // of text or font needs another adjustSize().
    label->adjustSize();
    return label;
}

QLabel* makeWrappingLabel(const char* caption, QRect bounds, QWidget* parent) {
    auto* label = new QLabel(QLatin1String(caption), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The width decides where the text wraps. The height does not follow the text, so a longer
    // caption needs larger bounds or its end is cut off.
    label->setGeometry(bounds);
    return label;
}

TLinkLabel* makeLink(const char* caption, QPoint pos, QWidget* parent) {
    auto* link = new TLinkLabel(QLatin1String(caption), parent);
    link->move(pos);
    // TLinkLabel sets its font in its constructor, so this size already fits the link's own font.
    link->adjustSize();
    return link;
}

}  // namespace

TAboutOX::TAboutOX(QWidget* Owner) : QDialog(Owner) {
    // Must come before the labels are made: they inherit the dialog's font and are measured with
    // it.
    SetUpDialogForm(this, QLatin1String(kCaption), kClientSize, kScreenPos);

    setWindowIcon(OrnAppIcon());

    Image1 = new QLabel(this);
    Image1->setTextFormat(Qt::PlainText);
    Image1->setPixmap(QPixmap(QLatin1String(kPicture)));
    Image1->move(kImage1Pos);
    Image1->adjustSize();

    Label1 = makeLabel(kTitle, kLabel1Pos, this);
    QFont titleFont = DesignedFont(QLatin1String(kTitleFontFamily), kTitleFontHeight);
    titleFont.setBold(true);
    Label1->setFont(titleFont);
    // makeLabel measured the title in the 11-pixel dialog font; in the bold 29-pixel one it would
    // be cut off at that size.
    Label1->adjustSize();

    VersionLabel = makeLabel(kVersionCaption, kVersionLabelPos, this);
    // Appends to the caption already in the label, which was sized for "Version: " alone, hence
    // the second adjustSize().
    VersionLabel->setText(VersionLabel->text() + GetAppVersion());
    VersionLabel->adjustSize();

    Label3 = makeWrappingLabel(kAboutImages, kLabel3Bounds, this);
    Label4 = makeLabel(kVisit, kLabel4Pos, this);
    Label5 = makeLabel(kMissionsSite, kLabel5Pos, this);
    Label6 = makeLink(kMissionsAddress, kLabel6Pos, this);
    // The button-face colour behind the first link, filled by the label itself.
    QPalette buttonFace = Label6->palette();
    buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
    Label6->setPalette(buttonFace);
    // Without this the label would not paint its Window colour, and the dialog's background would
    // show behind the link.
    Label6->setAutoFillBackground(true);
    Label7 = makeLabel(kVolumesSite, kLabel7Pos, this);
    Label8 = makeLink(kVolumesAddress, kLabel8Bounds.topLeft(), this);
    // makeLink sized this label for its text on one line; wrapping and the designed bounds replace
    // that size, and the space in the address gives the place to break.
    Label8->setWordWrap(true);
    Label8->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label8->setGeometry(kLabel8Bounds);
    Label9 = makeLabel(kVolumesNote, kLabel9Pos, this);
    Label2 = makeWrappingLabel(kCredit, kLabel2Bounds, this);
    Label10 = makeLabel(kArchiveSite, kLabel10Pos, this);
    Label11 = makeLink(kArchiveAddress, kLabel11Pos, this);

    for (TLinkLabel* link : {Label6, Label8, Label11}) {
        // clicked() has no argument that names the link, so each lambda keeps its own copy of the
        // pointer. Captured by reference, link would dangle once the loop is over.
        connect(link, &TLinkLabel::clicked, this, [this, link] { Label6Click(link); });
    }
}

// QDialog takes Esc for its cancel action; this dialog has none.
void TAboutOX::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TAboutOX::Label6Click(QObject* Sender) {
    const auto* label = qobject_cast<QLabel*>(Sender);
    if (!label) {
        return;
    }
    QString address = label->text();
    // Undoes the break put in for display: "planetary/ planetary_home.html" becomes
    // "planetary/planetary_home.html". This works for the other links too, as their captions hold
    // no spaces.
    address.remove(kSpace);
    ShellOpen(address);
}
