#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <typeinfo>

// One provided state holder: either given, or made by a factory on its first lookup.
class BlocProviderEntry : public QObject
{
    Q_OBJECT
public:
    BlocProviderEntry(std::function<QObject *()> factory, QObject *parent)
        : QObject(parent), m_factory(std::move(factory))
    {}

    QObject *get()
    {
        if (!m_instance && m_factory)
            m_instance = m_factory();
        return m_instance;
    }

private:
    std::function<QObject *()> m_factory;
    QPointer<QObject> m_instance;
};

namespace bloc_provider_detail {
template<typename B>
QByteArray key()
{
    return QByteArray("vortelan_provider:") + typeid(B).name();
}
} // namespace bloc_provider_detail

// Makes a state holder reachable from every widget below `host` (a provider in the view tree).
// The factory runs on the first lookup; the provider does not own what it returns.
template<typename B>
void provideBloc(QWidget *host, std::function<B *()> factory)
{
    auto *entry = new BlocProviderEntry([factory = std::move(factory)]() -> QObject * { return factory(); }, host);
    host->setProperty(bloc_provider_detail::key<B>().constData(), QVariant::fromValue<QObject *>(entry));
}

template<typename B>
void provideBloc(QWidget *host, B *bloc)
{
    provideBloc<B>(host, std::function<B *()>([p = QPointer<B>(bloc)]() { return p.data(); }));
}

// The nearest provided state holder of type B above `widget` (the widget itself included), or
// nullptr. Dialogs find what their parent window provides.
template<typename B>
B *findBloc(const QWidget *widget)
{
    const QByteArray key = bloc_provider_detail::key<B>();
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(key.constData());
        if (value.isValid()) {
            if (auto *entry = qobject_cast<BlocProviderEntry *>(value.value<QObject *>()))
                return static_cast<B *>(entry->get());
        }
    }
    return nullptr;
}
