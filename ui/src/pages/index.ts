// The pages of the interface by view id. Each page module registers itself here as it is
// built; the sidebar lists only the views found in this table.
import type { Component } from 'svelte';
import type { UiStore } from '../lib/store.svelte';
import DataPage from './data/DataPage.svelte';
import EditorPage from './editor/EditorPage.svelte';
import GeneratorPage from './generator/GeneratorPage.svelte';
import HistoriesPage from './histories/HistoriesPage.svelte';
import LibraryPage from './library/LibraryPage.svelte';
import ParametersPage from './parameters/ParametersPage.svelte';
import SettingsPage from './settings/SettingsPage.svelte';
import TemplatesPage from './templates/TemplatesPage.svelte';
import ToolsPage from './tools/ToolsPage.svelte';
import ValidatorPage from './validator/ValidatorPage.svelte';

export type PageComponent = Component<{ store: UiStore }>;

export const pages: Partial<Record<string, PageComponent>> = {
  data: DataPage,
  histories: HistoriesPage,
  templates: TemplatesPage,
  generator: GeneratorPage,
  editor: EditorPage,
  library: LibraryPage,
  validator: ValidatorPage,
  parameters: ParametersPage,
  regex: ToolsPage,
  converter: ToolsPage,
  settings: SettingsPage,
};

/**
 * The page shown for a view: its own page, else (as for any unknown view) the Settings page,
 * else none while that page is not built.
 */
export function pageFor(view: string): PageComponent | undefined {
  return pages[view] ?? pages.settings;
}

export function builtViews(): Set<string> {
  return new Set(Object.keys(pages));
}
