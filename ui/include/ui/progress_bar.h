// The progress bar of the transfer windows: a white bar, filled blue from the left as the copy
// advances, with the percentage (or the byte count when the size is unknown) centred on it.
// Composed off-screen and copied in one piece, so it never flickers between blocks.
#pragma once

#include "ui/export.h"

#include <QString>
#include <QWidget>

#include <cstdint>

class QPainter;

namespace ui {

// The bar's text and the width of its blue part for a bar width pixels wide. With total > 0:
// the rounded percentage and "%", filled done x width / total (rounded); otherwise done, a blank
// and bytesWord, with the left half filled.
struct ProgressLook {
    QString text;
    int filled = 0;
};
TARVEX_UI_API ProgressLook ProgressLookFor(int32_t done, int32_t total, int width, const QString& bytesWord);

// Draws the bar into rect: the off-screen composition that the widget copies.
TARVEX_UI_API void DrawProgressBar(QPainter& painter, const QRect& rect, const ProgressLook& look,
                     const QFont& font);

class TARVEX_UI_API ProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);

    void setBytesWord(const QString& word) { bytesWord_ = word; }
    // Stores the progress and redraws at once.
    void setProgress(int32_t done, int32_t total);
    // A word on how the copy goes, shown after the percentage ("42% - ..."); empty for none.
    // Redraws at once when it changes.
    void setNote(const QString& note);
    const QString& note() const { return note_; }
    int32_t done() const { return done_; }
    int32_t total() const { return total_; }
    ProgressLook look() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int32_t done_ = 0;
    int32_t total_ = 0;
    QString bytesWord_ = QStringLiteral("Bytes");
    QString note_;
};

// The note of a copy whose last block went unanswered or was not taken: the next tick sends or
// asks again.
TARVEX_UI_API QString RetryingNote();

}  // namespace ui
