#pragma once

// A Dear ImGui context for tests: fonts from editor_panels, no window and no GPU.

#include <imgui.h>

#include <functional>

#include "editor_panels/fonts.h"

class HeadlessImGui {
  public:
    explicit HeadlessImGui(float content_scale = 1.0f, ImVec2 display = ImVec2(800, 600))
        : context_(ImGui::CreateContext()) {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.DisplaySize = display;
        io.DeltaTime = 1.0f / 60.0f;
        editor_panels::load_fonts(io, content_scale);
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~HeadlessImGui() { ImGui::DestroyContext(context_); }
    HeadlessImGui(const HeadlessImGui&) = delete;
    HeadlessImGui& operator=(const HeadlessImGui&) = delete;

    // One frame with the mouse at `mouse` (button 0 held when `pressed`), inside a borderless
    // host window that covers the display with no padding.
    void frame(const std::function<void()>& body, ImVec2 mouse = ImVec2(-1, -1),
               bool pressed = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse.x < 0 ? ImVec2(-FLT_MAX, -FLT_MAX) : mouse;
        io.MouseDown[0] = pressed;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
        ImGui::Begin("host", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoSavedSettings);
        ImGui::PopStyleVar(2);
        body();
        ImGui::End();
        ImGui::Render();
    }

    ImGuiContext* context() const { return context_; }

  private:
    ImGuiContext* context_;
};
