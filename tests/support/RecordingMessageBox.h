#pragma once

#include "platform/messagebox/MessageBox.h"

#include <deque>
#include <vector>

namespace testing_support {

// Installs itself as the process's message box for its lifetime: records every box and
// answers from a queue of scripted buttons (IDOK when the queue is empty).
class RecordingMessageBox final : public platform::MessageBoxService {
  public:
    RecordingMessageBox() : m_previous(platform::SetMessageBoxService(this)) {}
    ~RecordingMessageBox() { platform::SetMessageBoxService(m_previous); }
    RecordingMessageBox(const RecordingMessageBox&) = delete;
    RecordingMessageBox& operator=(const RecordingMessageBox&) = delete;

    int ShowMessageBox(const platform::MessageBoxRequest& request) override {
        shown.push_back(request);
        if (answers.empty()) return platform::IDOK;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<platform::MessageBoxRequest> shown;
    std::deque<int> answers;

  private:
    platform::MessageBoxService* m_previous;
};

}  // namespace testing_support
