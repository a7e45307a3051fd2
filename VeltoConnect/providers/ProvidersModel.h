#pragma once
// What the providers' views ask of the application: the providers' set-up and sign-ins, the steps they
// run, and the few acts that reach past the providers (a recheck, a share, the first run's next screen).

#include <optional>
#include <string>
#include <string_view>

#include "VeltoConnect/look/ViewServices.h"
#include "VeltoConnect/providers/SetupStep.h"

namespace velto::connect {

class ProviderSetup;
class SignInSessions;

class ProvidersModel {
public:
    virtual ViewServices services() const = 0;
    virtual ProviderSetup& providers() = 0;
    virtual const ProviderSetup& providers() const = 0;
    virtual SignInSessions& signIn() = 0;

    virtual const std::optional<SetupStep>& failedStep() const = 0;
    virtual const std::string& failedBot() const = 0;
    virtual void runStep(const SetupStep& step, const std::string& bot) = 0;
    virtual void cancelSignIn(const std::string& bot) = 0;
    virtual void signInInTerminal(const SetupStep& step, const std::string& bot) = 0;
    virtual bool sendSignInCode(std::string_view code, const std::string& bot) = 0;
    virtual void askRecheck() = 0;
    virtual void setShared(std::string_view name, bool on) = 0;
    virtual void stepForward() = 0;

protected:
    ~ProvidersModel() = default;
};

}  // namespace velto::connect
