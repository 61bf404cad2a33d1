#pragma once

#include "kit/pdf/pdf_preview_request.h"

#include <QBuffer>
#include <QDialog>
#include <QList>
#include <QSet>

#include <memory>

class QLabel;
class QPdfDocument;
class QPdfView;
class QPrinter;
class QPushButton;

// The print preview: the document's pages one under the other, drawn from its PDF bytes only as
// they come into view (on a worker thread), with zoom, the page in view, and a print button that
// opens the system print dialog. Printing runs on a worker thread; the preview then closes.
class PdfPreviewDialog : public QDialog
{
    Q_OBJECT
    // read by the application and its tests through the properties: they only know QDialog
    Q_PROPERTY(QString jobName READ jobName CONSTANT)
    Q_PROPERTY(int pageCount READ pageCount CONSTANT)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY currentPageChanged)
    Q_PROPERTY(QList<int> renderedPages READ renderedPages NOTIFY pageRendered)
    Q_PROPERTY(bool printing READ isPrinting NOTIFY printingChanged)
public:
    PdfPreviewDialog(const pdf::PreviewRequest &request, QWidget *parent);
    ~PdfPreviewDialog() override;

    QString jobName() const { return m_request.jobName; }
    int pageCount() const;
    int currentPage() const;  // from 0
    QList<int> renderedPages() const;  // pages drawn so far, from 0
    bool isPrinting() const { return m_printing; }

    // Opens the system print dialog over the preview.
    void print();

Q_SIGNALS:
    void currentPageChanged();
    void pageRendered();
    void printingChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void startPrinting();
    void printed(bool ok);
    void zoomBy(double factor);
    void fitWidth();
    void updatePageLabel();

    pdf::PreviewRequest m_request;
    QBuffer m_bytes;
    QPdfDocument *m_document;
    QPdfView *m_view;
    QLabel *m_pageLabel;
    QPushButton *m_printButton;
    // Shared with a print that may outlive the preview.
    std::shared_ptr<QPrinter> m_printer;
    QSet<int> m_rendered;
    bool m_printing = false;
    bool m_placed = false;
};
