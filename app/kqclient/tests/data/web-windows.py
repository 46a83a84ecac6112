#!/usr/bin/env python3
"""A session's method that starts a process, in a browser: headless
Chromium opens "Web two windows"; the page of its form opens a second
window as it loads, on the session of the process the method started,
which shows that process's form. Prints "ok windows" when both windows
show their forms.
Usage: web-windows.py PORT"""
import sys

from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

port = sys.argv[1]
options = Options()
for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                 "--disable-popup-blocking"):
    options.add_argument(argument)
options.binary_location = "/usr/bin/chromium"
driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def shown(d):
    field = d.find_elements(By.NAME, "KQVar.vNoteText")
    return field[0].get_attribute("value") if field else None


try:
    driver.set_page_load_timeout(120)
    wait = WebDriverWait(driver, 120, ignored_exceptions=(StaleElementReferenceException,))
    driver.get(f"http://127.0.0.1:{port}/KQMethod/Web%20two%20windows")
    first = driver.current_window_handle
    wait.until(lambda d: shown(d) == "first window")
    wait.until(lambda d: len(d.window_handles) == 2)
    other = [h for h in driver.window_handles if h != first][0]
    driver.switch_to.window(other)
    wait.until(lambda d: shown(d) == "second window")
    print("second", driver.current_url)
    print("ok windows")
except Exception as error:  # the test reads the reason
    print("FAIL", type(error).__name__, error)
    print(driver.page_source[:2000])
    sys.exit(1)
finally:
    driver.quit()
