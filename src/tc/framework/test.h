// The base of every test that a device offers: its run loop, outcomes, XML and prompts.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "framework/parameter_list.h"
#include "host/persist.h"
#include "host/timing.h"
#include "host/xml.h"

class Device;
class KelError;
class Prompt;
class ConcurrentPrompt;

class Test : public Persistent {
public:
    Test(const std::string& name, Device* device);
    Test();
    Test(const Test& other);
    Test& operator=(const Test& other);
    ~Test() override;

    void ReadAndWrite(ptstream& stream, direction dir, unsigned int version) override;

    /// True when the test needs its device to itself for the run.
    virtual bool LocksDevice() { return false; }
    virtual bool IsBlocked() const;
    /// The test's description element as text.
    virtual std::string GetXmlString() const;
    /// Sets caption, description and retries, and declares the parameters.
    virtual void SetParameters() {}
    virtual void DoSetup(const XmlObject&) {}
    virtual void DoCleanup(const XmlObject&) {}
    /// The test body: true when the test passed; a failure may also be thrown as a KelError.
    virtual bool DoRun(const XmlObject& command) = 0;

    // Identity, run state and parameters.
    const std::string& GetName() const { return name; }
    const std::string& GetCaption() const { return caption; }
    Device* GetDevice() { return device; }
    const Device* GetDevice() const { return device; }
    int GetLoop() const { return loop; }
    int GetRecordNum() const { return recordNum; }
    int GetCurrentTry() const { return currentTry; }
    bool IsCanceled() const { return canceled.load(); }
    void Cancel() { canceled.store(true); }
    /// Ends the body of a run that was canceled; the run then ends canceled, not failed.
    void EndIfCanceled() const;
    /// Tries after the first: at most this many.
    static constexpr int kMaxRetries = 5;
    /// Clamped to 0 to kMaxRetries.
    void SetRetries(int n);
    void SetStatus(const std::string& state);
    std::string GetStatus() const;
    int GetPercentComplete() const { return percentComplete; }
    void AddParameter(Parameter* parameter) { parameters.Insert(parameter); }
    ParameterList& GetParameterList() { return parameters; }
    void ClearOutput();

    // Run loop and outcomes.
    std::string Run(XmlObject& command);
    bool DirectDoRun(const XmlObject& command);
    void Begin();
    std::string Pass();
    std::string Fail();
    std::string Block();
    std::string Abort();
    void SetErrorObject(KelError& error);
    std::string HandleError(const std::string& message);

    // Events and XML.
    XmlObject CreateEventObject(const std::string& tag) const;
    /// Sets the percentage done and sends the progress event.
    void SetProgress(unsigned int done, unsigned int total);
    void SetOperationCaption(const std::string& caption);
    XmlObject GetTestResult();

    // Operator prompts.
    std::string PromptUserText(const std::string& text, std::vector<std::string>& items, const std::string& type,
                               const std::string& width, const std::string& height);
    int PromptUser(const std::string& text, std::vector<std::string>& items, const std::string& type,
                   const std::string& width, const std::string& height);
    /// A button prompt: the first caption, then each further one that is not empty.
    int PromptUser(const std::string& text, const std::string& first, const std::string& second = "",
                   const std::string& third = "", const std::string& fourth = "");
    Prompt* SwitchPrompt(Prompt* replacement);
    ConcurrentPrompt* ConcurrentPromptUser(const std::string& text, std::vector<std::string>& items,
                                           const std::string& type, const std::string& width,
                                           const std::string& height);
    ConcurrentPrompt* startSuperLEDPrompt();
    std::string SuperLEDResponseString(ConcurrentPrompt* prompt);

protected:
    std::string name;
    Device* device = nullptr;
    // Read by a cancelTest command from another host thread while the test runs.
    std::atomic<int> loop{0};
    std::atomic<int> recordNum{0};
    std::atomic<bool> canceled{false};
    int retries = 0;
    // Read by the test's concurrent prompts while the run goes on.
    std::atomic<int> currentTry{0};
    std::string caption;
    std::string description;
    std::string status;  // through SetStatus and GetStatus, which guard it
    int percentComplete = 0;
    std::ostringstream output;
    XmlObject errorObject;
    std::string operationCaption;
    int cpu = 0;
    // Capability flags.
    bool interactive = false;
    bool requiresMedia = false;
    bool requiresEquipment = false;
    bool requiresWindow = false;
    bool quick = false;
    bool complete = false;
    bool localOnly = false;
    bool singleThread = false;
    bool fieldtest = false;
    bool destructive = false;
    bool runMeNow = false;
    bool romTest = false;
    int disableUITime = 0;
    bool blankTitle = false;
    std::string unavailable;
    std::unique_ptr<Prompt> prompt;
    std::vector<std::unique_ptr<ConcurrentPrompt>> prompts;
    ParameterList parameters;
    // Read by the test's concurrent prompts.
    std::atomic<bool> superLED{false};
    TickTimer timer;

private:
    std::string RunTries(XmlObject& command);
    bool Try(XmlObject& command, int attempt, std::string& earlierTries);
    void ReadParameters(const XmlObject& command);

    // The status is also set from the threads of concurrent prompts.
    mutable std::mutex statusMutex;
    // One exchange with the operator at a time on `prompt`; SetParameters, which rewrites the
    // caption that frames a question, waits for it as well.
    std::mutex promptMutex;
};
