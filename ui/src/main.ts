// The interface's entry: one store for the page's lifetime, the page root, and the hooks the
// desktop shell calls (before the window closes: saving what is pending, and whether it may close),
// and the notice of a start after the window's web process ended.
import { mount } from 'svelte';
import App from './App.svelte';
import { restartNotice } from './lib/restart';
import { UiStore } from './lib/store.svelte';
import './styles.css';

declare global {
  interface Window {
    __quorvaneBeforeClose?: () => Promise<boolean>;
    /** Present only when a test harness installed it before the page started. */
    __quorvaneTest?: { store?: UiStore };
  }
}

const store = new UiStore();
// Loaded again by the shell after the web process ended: the page says so and what was lost.
store.warning = restartNotice(location.search);
window.__quorvaneBeforeClose = () => store.beforeClose();
if (window.__quorvaneTest && typeof window.__quorvaneTest === 'object') window.__quorvaneTest.store = store;

// Dropping a file anywhere outside a drop target must not replace the page; dropped text keeps
// its ordinary behaviour in inputs.
for (const type of ['dragover', 'drop'] as const) {
  window.addEventListener(type, (event) => {
    if (event.dataTransfer?.types.includes('Files')) event.preventDefault();
  });
}

mount(App, { target: document.getElementById('app')!, props: { store } });
