#include "LinkHistory.h"

void LinkHistory::followed(const Place &from)
{
    m_back.append(from);
    if (m_back.size() > length)
        m_back.removeFirst();
    m_forward.clear();
}

bool LinkHistory::back(const Place &now, Place &to)
{
    if (m_back.isEmpty())
        return false;
    m_forward.append(now);
    to = m_back.takeLast();
    return true;
}

bool LinkHistory::forward(const Place &now, Place &to)
{
    if (m_forward.isEmpty())
        return false;
    m_back.append(now);
    to = m_forward.takeLast();
    return true;
}

void LinkHistory::clear()
{
    m_back.clear();
    m_forward.clear();
}
